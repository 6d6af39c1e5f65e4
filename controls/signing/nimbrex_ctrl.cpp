/*
 * Builds the signing control's dispatch interface and events, and routes each call to its helpers.
 * The constructor seeds the transfer password, builds the edit engine over the shared properties
 * p_, registers the six events and the member table, then loads the install path and working
 * folder from ResolveWorkFolder. Each table entry unpacks its Invocation arguments and calls
 * HostTransfer, WorkFolderFiles, the EditEngine or a dialog helper, then writes a Variant result;
 * failures that must reach the caller become raised exceptions instead. The control passes itself
 * to those helpers as their StatusReport and EngineEvents, so their notices come back as OnError,
 * DoneList, OnCloseDoc and OnOpenURL events. DocPropExchange persists only UBL and HostName.
 */
#include "controls/signing/nimbrex_ctrl.h"

#include <unistd.h>

#include <ctime>

#include "controls/signing/logic/passphrase.h"
#include "controls/signing/logic/reason_lists.h"
#include "controls/signing/logic/signing_questions.h"
#include "controls/signing/logic/transfer_password.h"
#include "controls/signing/ui/container_timers.h"
#include "platform/winapi/msgbox.h"
#include "platform/helpers/text.h"

namespace nimbrex {

using orvo::text::Format;

using orvo::com::HResult;
using orvo::com::Invocation;
using orvo::com::kOk;
using orvo::com::MemberInfo;
using orvo::com::Method;
using orvo::com::ParamInfo;
using orvo::com::Variant;
using orvo::com::VarType;

// Registration identities and the type name, defined once here; the header declares them extern so
// other files share these definitions.
const char kNimbrexClassId[] = "{A27EF8E3-C3E0-4BDE-BEBF-C9FECE191838}";
const char kNimbrexProgId[] = "NIMBREX.NimbrexCtrl.1";
const char kNimbrexPropPageClassId[] = "{0BC74422-5C53-4122-94C1-443F2D574350}";
const char kNimbrexPropPageProgId[] = "NIMBREX.NimbrexPropPage.1";
const char kNimbrexTypeLibId[] = "{7A5EAAED-5AFC-4EE5-92D1-4202E9947C87}";
// The text GetVersion returns, which is separate from the control version 2.2 that DoPropExchange
// writes.
const char kNimbrexVersionText[] = "2.2.8";
const char kNimbrexTypeName[] = "Nimbrex Control";

namespace {

const char kMessageCaption[] = "Nimbrex";

// Builds a parameter list in which every name is a string (BStr) parameter, in the order given;
// that order is the argument order callers must use.
std::vector<ParamInfo> Strings(std::initializer_list<const char*> names) {
    std::vector<ParamInfo> params;
    for (const char* name : names) params.push_back({name, VarType::BStr});
    return params;
}

// The event interface, with ids from NimbrexEventId; the parameter order here is the order
// FireEvent's variant list must follow, e.g. OnCloseDoc takes ten strings with FileName first and
// Title last.
std::vector<MemberInfo> EventMembers() {
    return {Method(kEventDoneList, "DoneList", {}, VarType::Empty),
            Method(kEventOnError, "OnError", Strings({"ErrorString"}), VarType::Empty),
            Method(kEventOnCloseDoc, "OnCloseDoc",
                   Strings({"FileName", "Key", "DocAction", "EditMethod", "UserAction", "Notes1", "Notes2", "Notes3",
                            "Notes4", "Title"}),
                   VarType::Empty),
            Method(kEventOnViewDocument, "OnViewDocument", Strings({"FileName", "Title", "Message"}), VarType::Empty),
            Method(kEventOnDisplayMessage, "OnDisplayMessage", Strings({"Message"}), VarType::Empty),
            Method(kEventOnOpenURL, "OnOpenURL", Strings({"URL", "Title", "Message"}), VarType::Empty)};
}

// An optional VARIANT counts only when it holds a string.
std::optional<std::string> OptionalString(const Invocation& call, size_t index) {
    // Index 1 of GetFileFromHost and SendFileToHost is declared as an optional Variant; when the
    // caller omits it or passes a non-string such as a number, the transfer gets nullopt rather
    // than a converted value.
    if (call.ArgCount() <= index || call.Arg(index).type() != VarType::BStr) return std::nullopt;
    return call.Arg(index).bstr();
}

// Turns a TransferAnswer into the dispatch result: with raise set, the caller gets a COM exception
// with the answer's code and description and no return value; otherwise the ok flag comes back as
// a Bool.
HResult Answer(Invocation& call, const TransferAnswer& answer) {
    if (answer.raise) return call.Raise(answer.code, "Nimbrex", answer.description);
    call.SetResult(Variant::Bool(answer.ok));
    return kOk;
}

void ShowMessage(const std::string& text) {
    orvo::msgbox::Show(kMessageCaption, text, orvo::msgbox::Buttons::Ok, orvo::msgbox::Icon::None);
}

}  // namespace

// Initialisers run in member declaration order (p_, baseTransferPassword_, transfer_, files_,
// timers_, word_, engine_), so transfer_ gets the address of an already-built p_, and timers_
// exists before the body builds the engine from it.
NimbrexCtrl::NimbrexCtrl()
    : baseTransferPassword_(BaseTransferPassword()),
      transfer_(&p_, this),
      files_(this),
      timers_(MakeContainerTimers()),
      word_(this, {}) {
    // Until CustomerNumber or SetFTPAuth changes it, the transfer password is the bare base
    // password.
    p_.ftpPassword = baseTransferPassword_;
    // The engine is built here, not in the initialiser list, because it needs word_ and
    // timers_.get(), which are complete only now.
    RebuildEngine();
    Events().SetEvents(EventMembers());
    BuildMembers();
    ShowMessage(p_.installPath);
    // Registry values override the defaults, and these replace whatever installPath and workFolder
    // held before.
    const ResolvedFolders folders = ResolveWorkFolder();
    p_.installPath = folders.installPath;
    p_.workFolder = folders.workFolder;
    ShowMessage(p_.ubl);
}

// Word is stopped through the engine while the engine and the members it points at are still
// alive.
NimbrexCtrl::~NimbrexCtrl() { engine_->StopWord(); }

// The engine keeps raw pointers to p_, to this (as StatusReport and EngineEvents), to word_ and to
// the current timers; assigning engine_ destroys the previous engine.
void NimbrexCtrl::RebuildEngine() {
    StatusReport* status = this;
    EngineEvents* events = this;
    engine_ = std::make_unique<EditEngine>(&p_, status, events, &word_, timers_.get());
}

// The engine holds timers_.get(), so after the timers are swapped it must be rebuilt to use the
// new ones.
void NimbrexCtrl::SetTimers(std::unique_ptr<ControlTimers> timers) {
    timers_ = std::move(timers);
    RebuildEngine();
}

void NimbrexCtrl::DoneList() { FireEvent(kEventDoneList, {}); }

void NimbrexCtrl::CloseDoc(const std::string& fileName, const std::string& key, const std::string& docAction,
                           const std::string& editMethod, const std::string& userAction, const std::string& notes1,
                           const std::string& notes2, const std::string& notes3, const std::string& notes4,
                           const std::string& title) {
    // The argument order must match the OnCloseDoc parameters registered in EventMembers.
    FireEvent(kEventOnCloseDoc, {Variant::BStr(fileName), Variant::BStr(key), Variant::BStr(docAction),
                                 Variant::BStr(editMethod), Variant::BStr(userAction), Variant::BStr(notes1),
                                 Variant::BStr(notes2), Variant::BStr(notes3), Variant::BStr(notes4),
                                 Variant::BStr(title)});
}

void NimbrexCtrl::OpenUrl(const std::string& url, const std::string& title, const std::string& message) {
    FireEvent(kEventOnOpenURL, {Variant::BStr(url), Variant::BStr(title), Variant::BStr(message)});
}

// Each member's dispatch id is given explicitly, so the order of these Add calls does not change
// the ids callers see.
void NimbrexCtrl::BuildMembers() {
    AddProperties();
    AddTransferMethods();
    AddFolderMethods();
    AddDialogMethods();
    AddEditMethods();
}

void NimbrexCtrl::AddProperties() {
    // Property setters mark the control modified so the container knows its state changed.
    auto changed = [this] { Modified(); };
    auto& t = table();
    // InstallPath has no change callback, so assigning it neither sets the modified flag nor
    // triggers anything else.
    t.AddField(kIdInstallPath, "InstallPath", &p_.installPath);  // no "modified"
    t.AddField(kIdIsFTPpassive, "IsFTPpassive", &p_.isFtpPassive, changed);
    t.AddField(kIdHostName, "HostName", &p_.hostName, changed);
    t.AddField(kIdPort, "Port", &p_.port, changed);
    t.AddField(kIdLastErrorMsg, "LastErrorMsg", &p_.lastErrorMsg, changed);
    t.AddField(kIdIsFTPModeASCII, "IsFTPModeASCII", &p_.isFtpModeAscii, changed);
    // Setting CustomerNumber re-derives the transfer password as well as marking the control
    // modified.
    t.AddField(kIdCustomerNumber, "CustomerNumber", &p_.customerNumber, [this] { CustomerNumberChanged(); });
    t.AddField(kIdVersion, "Version", &p_.version, changed);
    t.AddField(kIdTransferMethod, "TransferMethod", &p_.transferMethod, changed);
    t.AddField(kIdPassphrase, "Passphrase", &p_.passphrase, changed);
    t.AddField(kIdEditNote1, "EditNote1", &p_.editNote1, changed);
    t.AddField(kIdEditNote2, "EditNote2", &p_.editNote2, changed);
    t.AddField(kIdEditNote3, "EditNote3", &p_.editNote3, changed);
    t.AddField(kIdEditNote4, "EditNote4", &p_.editNote4, changed);
    t.AddField(kIdUBL, "UBL", &p_.ubl, changed);
    t.AddField(kIdDebug, "Debug", &p_.debug, changed);
    t.AddField(kIdNewPassphrase, "NewPassphrase", &p_.newPassphrase, changed);
    t.AddField(kIdDisableDoneListEvent, "DisableDoneListEvent", &p_.disableDoneListEvent, changed);
    t.AddField(kIdIgnoreSendFileErrors, "IgnoreSendFileErrors", &p_.ignoreSendFileErrors, changed);
}

void NimbrexCtrl::CustomerNumberChanged() {
    Modified();
    // The password is the base followed by the decimal customer number, e.g. customer 42 appends
    // "42"; this overwrites any password set by SetFTPAuth.
    p_.ftpPassword = Format("%s%d", baseTransferPassword_.c_str(), p_.customerNumber);
}

void NimbrexCtrl::AddTransferMethods() {
    auto& t = table();
    t.AddMethod(Method(kIdGetFileFromHost, "GetFileFromHost",
                       {{"FileName", VarType::BStr}, {"SourceFileName", VarType::Variant, false, true}}, VarType::Bool),
                [this](Invocation& call) {
                    return Answer(call, transfer_.GetFileFromHost(call.Arg(0).bstr(), OptionalString(call, 1)));
                });
    t.AddMethod(Method(kIdSendFileToHost, "SendFileToHost",
                       {{"FileName", VarType::BStr}, {"DestFileName", VarType::Variant, false, true}}, VarType::Bool),
                [this](Invocation& call) {
                    return Answer(call, transfer_.SendFileToHost(call.Arg(0).bstr(), OptionalString(call, 1)));
                });
    t.AddMethod(Method(kIdSetFTPAuth, "SetFTPAuth", Strings({"UserName", "Password"}), VarType::Bool),
                [this](Invocation& call) {
                    // Stores both credentials and always returns true; a later CustomerNumber
                    // assignment recomputes ftpPassword from the base and replaces this password.
                    p_.ftpUser = call.Arg(0).bstr();
                    p_.ftpPassword = call.Arg(1).bstr();
                    call.SetResult(Variant::Bool(true));
                    return kOk;
                });
    t.AddMethod(Method(kIdGetToolbar, "GetToolbar", {}, VarType::Bool),
                [this](Invocation& call) { return Answer(call, transfer_.GetToolbar()); });
    // Captures nothing, because the answer is the constant version text.
    t.AddMethod(Method(kIdGetVersion, "GetVersion", {}, VarType::BStr), [](Invocation& call) {
        call.SetResult(Variant::BStr(kNimbrexVersionText));
        return kOk;
    });
}

void NimbrexCtrl::AddFolderMethods() {
    auto& t = table();
    t.AddMethod(Method(kIdRemoveFile, "RemoveFile", Strings({"FileName"}), VarType::Bool), [this](Invocation& call) {
        // File names are resolved against the current workFolder property, so an earlier
        // SetCurrentDirectory or UseOSTempDir changes which file is removed.
        call.SetResult(Variant::Bool(files_.RemoveFile(p_.workFolder, call.Arg(0).bstr())));
        return kOk;
    });
    t.AddMethod(Method(kIdSetCurrentDirectory, "SetCurrentDirectory", Strings({"DirName"}), VarType::Bool),
                [this](Invocation& call) {
                    // Returns true even when the folder cannot be entered; see SetCurrentDirectory
                    // below.
                    call.SetResult(Variant::Bool(SetCurrentDirectory(call.Arg(0).bstr())));
                    return kOk;
                });
    t.AddMethod(Method(kIdPurgeTempFiles, "PurgeTempFiles", {}, VarType::Bool), [this](Invocation& call) {
        // false selects the purge by 24-hour age; PurgeTempFilesNow passes true.
        call.SetResult(Variant::Bool(PurgeTempFiles(false)));
        return kOk;
    });
    t.AddMethod(Method(kIdGetINISettings, "GetINISettings", Strings({"INIFileName"}), VarType::Bool),
                [this](Invocation& call) {
                    call.SetResult(Variant::Bool(GetINISettings(call.Arg(0).bstr())));
                    return kOk;
                });
    t.AddMethod(Method(kIdWriteToFile, "WriteToFile",
                       {{"FileName", VarType::BStr}, {"LineString", VarType::BStr}, {"DOSFormat", VarType::Bool}},
                       VarType::Bool),
                [this](Invocation& call) {
                    // DOSFormat, read with IsTrue, picks CR LF over LF as the line end; the line
                    // is appended to a file inside the working folder.
                    call.SetResult(Variant::Bool(
                        files_.WriteToFile(p_.workFolder, call.Arg(0).bstr(), call.Arg(1).bstr(), call.Arg(2).IsTrue())));
                    return kOk;
                });
    t.AddMethod(Method(kIdGetCurrentDirectory, "GetCurrentDirectory", {}, VarType::BStr), [this](Invocation& call) {
        // Reports the stored folder, not the process's current directory; after UseOSTempDir the
        // two can differ because that method does not chdir.
        call.SetResult(Variant::BStr(p_.workFolder));
        return kOk;
    });
    t.AddMethod(Method(kIdPurgeTempFilesNow, "PurgeTempFilesNow", {}, VarType::Bool), [this](Invocation& call) {
        call.SetResult(Variant::Bool(PurgeTempFiles(true)));
        return kOk;
    });
    t.AddMethod(Method(kIdUseOSTempDir, "UseOSTempDir", {}, VarType::Empty), [this](Invocation&) {
        UseOSTempDir();
        return kOk;
    });
}

void NimbrexCtrl::AddDialogMethods() {
    auto& t = table();
    t.AddMethod(Method(kIdGetPassphrase, "GetPassphrase", {}, VarType::Bool), [this](Invocation& call) {
        call.SetResult(Variant::Bool(GetPassphrase()));
        return kOk;
    });
    t.AddMethod(Method(kIdGetRENotes, "GetRENotes", Strings({"Title"}), VarType::Bool), [this](Invocation& call) {
        call.SetResult(Variant::Bool(GetRENotes(call.Arg(0).bstr())));
        return kOk;
    });
    t.AddMethod(Method(kIdGetNewPassphrase, "GetNewPassphrase", {}, VarType::Bool), [this](Invocation& call) {
        call.SetResult(Variant::Bool(GetNewPassphrase()));
        return kOk;
    });
    t.AddMethod(Method(kIdAddReason, "AddReason", Strings({"Reason", "ReasonType"}), VarType::Empty),
                [this](Invocation& call) {
                    // An unknown ReasonType is reported as an OnError event, not as an error
                    // result; the method returns nothing either way.
                    AddReason(call.Arg(0).bstr(), call.Arg(1).bstr());
                    return kOk;
                });
    t.AddMethod(Method(kIdGetReason, "GetReason", Strings({"ReasonType"}), VarType::BStr), [this](Invocation& call) {
        // Returns the chosen reason, or the literal "CANCEL" when the dialog is dismissed.
        call.SetResult(Variant::BStr(GetReason(call.Arg(0).bstr())));
        return kOk;
    });
    // Uses the standard AboutBox dispatch id rather than a position in NimbrexDispId.
    t.AddMethod(Method(orvo::com::kDispIdAboutBox, "AboutBox", {}, VarType::Empty), [this](Invocation&) {
        ShowAbout();
        return kOk;
    });
}

void NimbrexCtrl::AddEditMethods() {
    auto& t = table();
    // Shared helper that sets a Bool result and returns kOk; each lambda below captures it by
    // value.
    auto boolean = [](Invocation& call, bool value) {
        call.SetResult(Variant::Bool(value));
        return kOk;
    };
    // AddDoc's eight parameters; AddDoc2 copies them, renames the three flags and adds Toolbar and
    // Flags as arguments 8 and 9.
    const std::vector<ParamInfo> addDoc = {{"FileName", VarType::BStr},  {"Title", VarType::BStr},
                                           {"Message", VarType::BStr},   {"Key", VarType::BStr},
                                           {"DocAction", VarType::BStr}, {"ShowAmmendAddend", VarType::Bool},
                                           {"CanEdit", VarType::Bool},   {"ViewOnly", VarType::Bool}};
    std::vector<ParamInfo> addDoc2 = addDoc;
    addDoc2[5].name = "bAmmendAddend";
    addDoc2[6].name = "bCanEdit";
    addDoc2[7].name = "bViewOnly";
    addDoc2.push_back({"Toolbar", VarType::BStr});
    addDoc2.push_back({"Flags", VarType::BStr});
    // Reads the document from positional arguments; AddDoc and AddDoc2 both use it, so the first
    // eight positions must stay identical in both lists.
    auto item = [](Invocation& call) {
        DocItem doc;
        doc.fileName = call.Arg(0).bstr();
        doc.title = call.Arg(1).bstr();
        doc.message = call.Arg(2).bstr();
        doc.key = call.Arg(3).bstr();
        doc.docAction = call.Arg(4).bstr();
        doc.amendAddend = call.Arg(5).IsTrue();
        doc.canEdit = call.Arg(6).IsTrue();
        doc.viewOnly = call.Arg(7).IsTrue();
        // Only a call with at least ten arguments (AddDoc2) fills toolbar and flags; an AddDoc
        // call with eight arguments leaves them at their DocItem defaults.
        if (call.ArgCount() > 9) {
            doc.toolbar = call.Arg(8).bstr();
            doc.flags = call.Arg(9).bstr();
        }
        return doc;
    };
    t.AddMethod(Method(kIdStartWord, "StartWord", {}, VarType::Bool),
                [this, boolean](Invocation& call) { return boolean(call, engine_->StartWord()); });
    t.AddMethod(Method(kIdStopWord, "StopWord", {}, VarType::Bool),
                [this, boolean](Invocation& call) { return boolean(call, engine_->StopWord()); });
    t.AddMethod(Method(kIdAddDoc, "AddDoc", addDoc, VarType::Bool),
                [this, boolean, item](Invocation& call) { return boolean(call, engine_->AddDoc(item(call), false)); });
    t.AddMethod(Method(kIdEditList, "EditList", {{"CloseWhenComplete", VarType::Bool}, {"ReturnFile", VarType::Bool}},
                       VarType::Bool),
                [this, boolean](Invocation& call) {
                    return boolean(call, engine_->EditList(call.Arg(0).IsTrue(), call.Arg(1).IsTrue()));
                });
    t.AddMethod(Method(kIdClearList, "ClearList", {}, VarType::Bool),
                [this, boolean](Invocation& call) { return boolean(call, engine_->ClearList()); });
    t.AddMethod(Method(kIdIsWordRunning, "IsWordRunning", {}, VarType::Bool),
                [this, boolean](Invocation& call) { return boolean(call, engine_->IsWordRunning()); });
    t.AddMethod(Method(kIdEditDocument, "EditDocument", Strings({"FileName", "Title", "Message"}), VarType::Bool),
                [this](Invocation& call) {
                    AutomationError error;
                    const bool ok =
                        engine_->EditDocument(call.Arg(0).bstr(), call.Arg(1).bstr(), call.Arg(2).bstr(), &error);
                    // When the engine reports an automation failure, the caller gets a COM
                    // exception and no Bool result is set.
                    if (error.raised) return call.Raise(orvo::com::kException, "Nimbrex", error.text);
                    call.SetResult(Variant::Bool(ok));
                    return kOk;
                });
    t.AddMethod(Method(kIdGetWordVersion, "GetWordVersion", {}, VarType::BStr), [this](Invocation& call) {
        // The engine's integer version formatted as decimal text, e.g. 16 becomes "16".
        call.SetResult(Variant::BStr(Format("%d", engine_->WordVersion())));
        return kOk;
    });
    t.AddMethod(Method(kIdShowWord, "ShowWord", {}, VarType::Bool),
                [this, boolean](Invocation& call) { return boolean(call, engine_->ShowWord(true)); });
    t.AddMethod(Method(kIdHideWord, "HideWord", {}, VarType::Bool),
                [this, boolean](Invocation& call) { return boolean(call, engine_->ShowWord(false)); });
    t.AddMethod(Method(kIdPauseEditList, "PauseEditList", {}, VarType::Bool),
                [this, boolean](Invocation& call) { return boolean(call, engine_->PauseEditList()); });
    t.AddMethod(Method(kIdResumeEditList, "ResumeEditList", {}, VarType::Bool),
                [this, boolean](Invocation& call) { return boolean(call, engine_->ResumeEditList()); });
    t.AddMethod(Method(kIdAddDoc2, "AddDoc2", addDoc2, VarType::Bool),
                [this, boolean, item](Invocation& call) { return boolean(call, engine_->AddDoc(item(call), true)); });
}

bool NimbrexCtrl::GetPassphrase() {
    // Cleared first, so a cancelled dialog leaves the property empty rather than holding the
    // previous passphrase.
    p_.passphrase.clear();
    const std::optional<std::string> typed = AskPassphrase();
    if (!typed) return false;
    // Only the encoded form is stored; the typed text is not kept in the properties.
    p_.passphrase = EncodePassphrase(*typed);
    return true;
}

bool NimbrexCtrl::GetNewPassphrase() {
    // Same pattern as GetPassphrase, applied to NewPassphrase.
    p_.newPassphrase.clear();
    const std::optional<std::string> typed = AskNewPassphrase();
    if (!typed) return false;
    p_.newPassphrase = EncodePassphrase(*typed);
    return true;
}

bool NimbrexCtrl::GetRENotes(const std::string& title) {
    // All four notes are cleared before the dialog, so cancelling leaves them empty; the result is
    // true whether or not the user confirmed.
    std::string* notes[] = {&p_.editNote1, &p_.editNote2, &p_.editNote3, &p_.editNote4};
    for (std::string* note : notes) note->clear();
    const auto typed = nimbrex::AskReturnEditNotes(title);
    if (typed) {
        // The dialog answer holds four entries, copied in order to EditNote1 through EditNote4.
        for (size_t i = 0; i < 4; ++i) *notes[i] = (*typed)[i];
    }
    return true;
}

void NimbrexCtrl::AddReason(const std::string& reason, const std::string& type) {
    // ReasonLists::Shared() is one set of lists used by every control instance; Add fails for a
    // type it does not accept.
    if (!ReasonLists::Shared().Add(reason, type)) {
        Report(Format("AddReason ReasonType %s invalid - must be VERBAL or COSIGN", type.c_str()));
    }
}

std::string NimbrexCtrl::GetReason(const std::string& type) {
    // Selects the type on the shared lists before asking, then offers that type's list.
    ReasonLists::Shared().SetReasonType(type);
    const std::optional<std::string> reason = AskReason(ReasonLists::Shared().ListFor(type));
    return reason ? *reason : "CANCEL";
}

bool NimbrexCtrl::SetCurrentDirectory(const std::string& folder) {
    // The folder is stored only when chdir succeeds, so a failed change keeps the old workFolder;
    // the result is true either way.
    if (::chdir(FileSystemPath(folder).c_str()) == 0) p_.workFolder = folder;
    return true;
}

// Changes the stored working folder only; the process's current directory stays as it was.
void NimbrexCtrl::UseOSTempDir() { p_.workFolder = SystemTempFolder(); }

bool NimbrexCtrl::PurgeTempFiles(bool now) {
    // Re-reads the registry on each call and purges that working folder rather than p_.workFolder,
    // so SetCurrentDirectory and UseOSTempDir do not change the purge target; installPath is
    // refreshed as a side effect.
    const ResolvedFolders folders = ResolveWorkFolder();
    p_.installPath = folders.installPath;
    // now=true removes every candidate; otherwise the age test compares files against the current
    // clock time.
    return now ? files_.PurgeTempFilesNow(folders.workFolder) : files_.PurgeTempFiles(folders.workFolder, std::time(nullptr));
}

bool NimbrexCtrl::GetINISettings(const std::string& fileName) {
    IniSettings settings;
    // A file that cannot be read returns false and changes no property.
    if (!files_.ReadIniSettings(p_.workFolder, fileName, &settings)) return false;
    // Only given values overwrite: an empty host, port 0 or customer 0 each keep the current
    // property.
    if (!settings.host.empty()) p_.hostName = settings.host;
    if (settings.port != 0) p_.port = settings.port;
    // Assigned directly, so neither the CustomerNumber setter callback nor Modified() runs.
    if (settings.customer != 0) p_.customerNumber = settings.customer;  // the password stays as it was
    return true;
}

const std::string& NimbrexCtrl::ClassId() const {
    // A function-local static built once from the class id text and shared across instances.
    static const std::string id = kNimbrexClassId;
    return id;
}

std::vector<std::string> NimbrexCtrl::PropertyPageIds() const { return {kNimbrexPropPageClassId}; }

void NimbrexCtrl::OnDraw(orvo::com::Canvas& canvas, const orvo::com::Rect& bounds) {
    // Draws a white rectangle with an ellipse inside the given bounds.
    canvas.FillRect(bounds, "white");
    canvas.Ellipse(bounds);
}

void NimbrexCtrl::DoPropExchange(orvo::com::PropExchange& exchange) {
    // Writes or checks control version 2.2 before the base properties; the stored order is
    // version, base state, UBL, HostName, and loading depends on that order.
    ExchangeControlVersion(exchange, orvo::com::MakeControlVersion(2, 2));
    Control::DoPropExchange(exchange);
    // UBL and HostName default to empty when absent from the stored state; no other property is
    // persisted.
    exchange.String("UBL", &p_.ubl, "");
    exchange.String("HostName", &p_.hostName, "");
}

void NimbrexCtrl::OnResetState() {
    Control::OnResetState();
    ShowMessage(p_.ubl);
}

// StatusReport callback: every notice from the helpers reaches the container as an OnError event
// carrying the text.
void NimbrexCtrl::Report(const std::string& text) { FireEvent(kEventOnError, {Variant::BStr(text)}); }

}  // namespace nimbrex
