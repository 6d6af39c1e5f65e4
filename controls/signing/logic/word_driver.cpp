/*
 * Drives the word processor's automation object by fixed dispatch ids. Start creates an instance,
 * picks the interface generation from its Version text, and then holds the application and its
 * Documents collection. Every later call goes through Call, which turns a missing object or a
 * failed invoke into an AutomationError. OpenDocument and Run vary their dispatch ids and
 * arguments with the generation. Stop quits without saving and drops both objects.
 */
#include "controls/signing/logic/word_driver.h"

#include "platform/com/object_loader.h"

namespace nimbrex {

using orvo::com::Variant;

namespace word {

// Documents.Open has a different id in each generation; Word11, and None when nothing is held, use
// the default.
orvo::com::DispId OpenId(WordGeneration generation) {
    switch (generation) {
        case WordGeneration::Word8:
            return 12;
        case WordGeneration::Word9:
            return 15;
        case WordGeneration::Word10:
            return 18;
        default:
            return 19;
    }
}

// The counts follow the argument groups listed in OpenDocument: 10 through Format, 12 with
// Encoding and Visible, 15 with the next three, and 16 with XMLTransform.
size_t OpenArgumentCount(WordGeneration generation) {
    switch (generation) {
        case WordGeneration::Word8:
            return 10;
        case WordGeneration::Word9:
            return 12;
        case WordGeneration::Word10:
            return 15;
        default:
            return 16;
    }
}

}  // namespace word

WordDriver::WordDriver(StatusReport* status, Creator create) : status_(status), create_(std::move(create)) {
    // With no creator handed in, the object is created by its ProgID.
    if (!create_) {
        create_ = [](std::shared_ptr<orvo::com::DispatchObject>* object) {
            return orvo::com::CreateObject("Word.Application", object);
        };
    }
}

WordDriver::~WordDriver() = default;

AutomationError WordDriver::Call(const orvo::com::DispatchClient& object, orvo::com::DispId id, unsigned kind,
                                 std::vector<Variant> args, Variant* result) const {
    AutomationError error;
    // A missing object raises without any invoke, so calls after a failed or skipped Start report
    // that the word processor is not running.
    if (!object.Exists()) {
        error.raised = true;
        error.text = "The word processor is not running.";
        return error;
    }
    orvo::com::CallResult call = object.Invoke(id, kind, std::move(args));
    if (!call.ok()) {
        error.raised = true;
        error.text = call.Text("Automation error " + orvo::com::FormatResult(call.hr));
        // The description is cut to 255 characters.
        if (error.text.size() > 255) error.text.resize(255);
    }
    // The result is handed back even when the call raised.
    if (result) *result = std::move(call.value);
    return error;
}

bool WordDriver::Start(bool visible, const std::string& workFolder, int* version) {
    // References from an earlier start are dropped first, so a start that fails leaves nothing
    // held.
    app_.Reset();
    docs_.Reset();
    generation_ = WordGeneration::None;
    std::shared_ptr<orvo::com::DispatchObject> created;
    if (orvo::com::Failed(create_(&created)) || !created) {
        status_->Report("ERROR: (Nimbrex Internal) Unable to start Word!");
        return false;
    }
    const orvo::com::DispatchClient app(std::move(created));
    Variant text;
    // The instance is kept only after its Version has been read; if the read raises, the start
    // fails and `app` goes out of scope unstored.
    if (Call(app, word::kVersion, orvo::com::kInvokePropertyGet, {}, &text).raised) return false;
    const GenerationChoice choice = ChooseGeneration(text.bstr());
    if (choice.outcome == GenerationChoice::Refuse) return false;
    // AcceptUnknown answers true but holds no application and leaves `version` untouched, so every
    // later call raises "not running".
    if (choice.outcome == GenerationChoice::AcceptUnknown) return true;
    app_ = app;
    generation_ = choice.generation;
    // Errors from these setup calls are ignored.
    Call(app_, word::kVisible, orvo::com::kInvokePropertyPut, {Variant::Bool(visible)});
    Call(app_, word::kChangeFileOpenDirectory, orvo::com::kInvokeMethod, {Variant::BStr(workFolder)});
    Variant docs;
    Call(app_, word::kDocuments, orvo::com::kInvokePropertyGet, {}, &docs);
    // If Documents could not be read, docs_ holds no object and OpenDocument raises.
    docs_ = orvo::com::DispatchClient(docs.dispatch());
    *version = choice.version;
    return true;
}

void WordDriver::Stop() {
    docs_.Reset();
    if (app_.Exists()) {
        // SaveChanges 0 (do not save), OriginalFormat and RouteDocument empty.
        Variant save = Variant::I2(0), format, route;
        // Quit is given its three arguments as by-reference VARIANTs, and its error is ignored.
        Call(app_, word::kQuit, orvo::com::kInvokeMethod,
             {Variant::ByRef(&save, true), Variant::ByRef(&format, true), Variant::ByRef(&route, true)});
        app_.Reset();
    }
    generation_ = WordGeneration::None;
}

bool WordDriver::IsRunning(int version) const {
    // Only versions 8 to 12 count, the range Start reports, e.g. 12 for version text "14.0".
    if (version < 8 || version > 12 || !app_.Exists()) return false;
    Variant visible;
    // Any answer to the Visible read means the instance is running; the value itself is not used.
    return !Call(app_, word::kVisible, orvo::com::kInvokePropertyGet, {}, &visible).raised;
}

void WordDriver::ApplyVisible(bool visible) {
    if (!app_.Exists()) return;
    Call(app_, word::kVisible, orvo::com::kInvokePropertyPut, {Variant::Bool(visible)});
    // Activate is only called when the window is to be shown.
    if (visible) Call(app_, word::kActivate, orvo::com::kInvokeMethod, {});
}

AutomationError WordDriver::ChangeFileOpenDirectory(const std::string& folder) {
    return Call(app_, word::kChangeFileOpenDirectory, orvo::com::kInvokeMethod, {Variant::BStr(folder)});
}

AutomationError WordDriver::OpenDocument(const std::string& fileName, bool readOnly) {
    // FileName, ConfirmConversions, ReadOnly, AddToRecentFiles,
    // PasswordDocument, PasswordTemplate, Revert, WritePasswordDocument,
    // WritePasswordTemplate, Format; Encoding, Visible; OpenAndRepair,
    // DocumentDirection, NoEncodingDialog; XMLTransform. Each is a VARIANT
    // passed by reference.
    std::vector<Variant> values = {Variant::BStr(fileName), Variant::I2(0), Variant::I2(readOnly ? 1 : 0),
                                   Variant::I2(0),          Variant::BStr(""), Variant::BStr(""),
                                   Variant::I2(1),          Variant::BStr(""), Variant::BStr(""),
                                   Variant::I2(0),          Variant::I2(0),   Variant::I2(1),
                                   Variant::I2(0),          Variant::I2(0),   Variant::I2(1),
                                   Variant::BStr("")};
    // Trims the list to the generation's count: Word8 gets the first ten values, ending with
    // Format.
    values.resize(word::OpenArgumentCount(generation_));
    std::vector<Variant> args;
    // `values` lives until Call returns, so the by-reference pointers stay valid for the invoke.
    for (Variant& value : values) args.push_back(Variant::ByRef(&value, true));
    Variant document;
    // Open is called on the Documents collection; the document it returns is not kept.
    return Call(docs_, word::OpenId(generation_), orvo::com::kInvokeMethod, std::move(args), &document);
}

AutomationError WordDriver::Activate() { return Call(app_, word::kActivate, orvo::com::kInvokeMethod, {}); }

AutomationError WordDriver::SetWindowState(int state) {
    return Call(app_, word::kWindowState, orvo::com::kInvokePropertyPut, {Variant::I4(state)});
}

AutomationError WordDriver::AttachTemplate(const std::string& path) {
    Variant document;
    // The template goes on the active document; a failure to read that document is returned as it
    // is.
    AutomationError error = Call(app_, word::kActiveDocument, orvo::com::kInvokePropertyGet, {}, &document);
    if (error.raised) return error;
    Variant name = Variant::BStr(path);
    return Call(orvo::com::DispatchClient(document.dispatch()), word::kAttachedTemplate, orvo::com::kInvokePropertyPut,
                {Variant::ByRef(&name, true)});
}

AutomationError WordDriver::Run(const std::string& macro, const std::string& argument) {
    // Word8's Run takes only the macro name, so `argument` is dropped.
    if (generation_ == WordGeneration::Word8) {
        return Call(app_, word::kRun8, orvo::com::kInvokeMethod, {Variant::BStr(macro)});
    }
    Variant result;
    return Call(app_, word::kRun, orvo::com::kInvokeMethod, {Variant::BStr(macro), Variant::BStr(argument)},
                &result);
}

}  // namespace nimbrex
