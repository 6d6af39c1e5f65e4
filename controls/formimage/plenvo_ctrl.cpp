/*
 * Implements the form image control. The constructor wires the markers, the signature engine and
 * its site, then fills the event set and the dispatch table from the embedded type library, and
 * only then lets the engine create its children and runs Init. Each dispatch member is a lambda
 * that reads its arguments from the Invocation and calls a control routine; ControlError failures
 * are reported back to the page. A PictureFromURL put starts an asynchronous read, through an
 * injected starter or the container's data path, and data-path reads older than the newest are
 * dropped. The completion clears the markers, installs the picture and resizes the control; mouse
 * input reaches the markers only while the canvas is enabled.
 */
#include "controls/formimage/plenvo_ctrl.h"

#include <chrono>
#include <thread>

#include "controls/formimage/logic/host_copy.h"
#include "controls/formimage/logic/jpeg_writer.h"
#include "controls/formimage/logic/marker_members.h"
#include "controls/formimage/logic/picture_io.h"
#include "controls/formimage/logic/script_text.h"
#include "controls/formimage/logic/temp_services.h"
#include "controls/formimage/logic/twips.h"
#include "platform/com/container_loop.h"
#include "platform/com/data_path.h"
#include "platform/com/file_version.h"
#include "platform/com/member_table.h"
#include "platform/com/object_safety.h"
#include "platform/com/server_module.h"

// Bytes of the control's own type library, linked into the module; PlenvoInterface reads
// interfaces from them by name.
extern const char kPlenvoTypeLibrary[];
extern const std::size_t kPlenvoTypeLibrarySize;

namespace plenvo {

using orvo::com::DispId;
using orvo::com::HResult;
using orvo::com::Invocation;
using orvo::com::kOk;
using orvo::com::MemberInfo;
using orvo::com::ParamInfo;
using orvo::com::Variant;
using orvo::com::VarType;

// ClassId hands out this identifier; the program and type-library identifiers sit beside it.
const char kPlenvoClassId[] = "{1B903F5C-430C-4D68-A683-522E31CEA94B}";
const char kPlenvoProgId[] = "OrvoPlenvo.Plenvo";
const char kPlenvoTypeLibId[] = "{69835D5F-1B1C-4826-B3E1-26E14FED45BB}";

namespace {

// Gives nullopt both when the caller passed fewer arguments and when the argument is marked
// missing, so optional parameters may be left off or skipped.
std::optional<std::string> OptionalText(const Invocation& call, size_t index) {
    if (index >= call.ArgCount() || call.Arg(index).IsMissing()) return std::nullopt;
    return TextOf(call.Arg(index));
}

}  // namespace

// The library view is built on every call; a null library or an unknown name both give null, which
// BuildEvents and the member builder must accept.
const orvo::com::TypeInterface* PlenvoInterface(const std::string& name) {
    const orvo::com::TypeLibrary* library =
        orvo::com::EmbeddedTypeLibrary({kPlenvoTypeLibrary, kPlenvoTypeLibrarySize});
    return library ? library->FindInterface(name) : nullptr;
}

// Only the low four bits pick the buttons, e.g. style 36 gives 36 & 0xF = 4, YesNo; values 0 and 6
// to 15 fall back to Ok.
orvo::msgbox::Buttons MessageButtons(int style) {
    switch (style & 0xF) {
        case 1:
            return orvo::msgbox::Buttons::OkCancel;
        case 3:
            return orvo::msgbox::Buttons::YesNoCancel;
        case 4:
            return orvo::msgbox::Buttons::YesNo;
        case 2:
            return orvo::msgbox::Buttons::AbortRetryIgnore;
        case 5:
            return orvo::msgbox::Buttons::RetryCancel;
        default:
            return orvo::msgbox::Buttons::Ok;
    }
}

// Bits 0x70 pick the icon, e.g. style 36 gives 36 & 0x70 = 32, Question; 0 or combinations such as
// 80 give no icon.
orvo::msgbox::Icon MessageIcon(int style) {
    switch (style & 0x70) {
        case 16:
            return orvo::msgbox::Icon::Error;
        case 32:
            return orvo::msgbox::Icon::Question;
        case 48:
            return orvo::msgbox::Icon::Warning;
        case 64:
            return orvo::msgbox::Icon::Information;
        default:
            return orvo::msgbox::Icon::None;
    }
}

// Members are initialised in declaration order, so area_ exists before signatureSite_ takes
// *area_. Events and members are built before the engine's children are created and before Init
// runs.
PlenvoCtrl::PlenvoCtrl()
    : markers_(&settings_, &canvas_, this),
      area_(std::make_unique<SignatureEngine>(static_cast<SignatureOwner&>(*this))),
      signatureSite_(*area_, *this) {
    BuildEvents();
    BuildMembers();
    area_->CreateChildren();
    Init();
}

// The engine is terminated while the control and its other members are still alive, since it holds
// the control as its owner.
PlenvoCtrl::~PlenvoCtrl() { area_->Terminate(); }

const std::string& PlenvoCtrl::ClassId() const {
    static const std::string id = kPlenvoClassId;
    return id;
}

void PlenvoCtrl::BuildEvents() {
    // With no events interface found, the event set is simply left unset.
    if (const orvo::com::TypeInterface* events = PlenvoInterface("__Plenvo")) {
        Events().SetEvents(orvo::com::EventMembers(*events));
    }
}

void PlenvoCtrl::BuildMembers() {
    // The builder pairs each handler added below with the "_Plenvo" interface; the mismatches it
    // finds are collected at the end.
    orvo::com::MemberTableBuilder m(&table(), PlenvoInterface("_Plenvo"));
    area_->AddMembers(m);
    AddMarkerMembers(m, settings_, markers_);
    // Fields are bound by address, so the page reads and writes these members directly;
    // EnableLogging switches the trace on and off.
    m.Field("ShowImageBorder", &canvasBorder_);
    m.Field("Version", &version_);
    m.Field("InkInputMode", &inkInputMode_);
    m.Field("PSCPDebug", &pscpDebug_);
    m.Field("EnableLogging", &trace_.enabled);

    m.Property(
        "CurrentImage",
        [this](Invocation& call) {
            call.SetResult(Variant::I4(area_->CurrentImage()));
            return kOk;
        },
        [this](Invocation& call) {
            // The setter goes through SetImage, so a put behaves exactly like the SetImage method.
            SetImage(call.Arg(0).i4());
            return kOk;
        });
    m.Property(
        "PictureFromURL",
        [this](Invocation& call) {
            call.SetResult(Variant::BStr(pictureUrl_));
            return kOk;
        },
        [this](Invocation& call) {
            // A put stores the URL and may start a page read; the getter returns the stored URL,
            // not the picture.
            PutPictureFromUrl(call.Arg(0).bstr());
            return kOk;
        });

    m.Method("DisplayMessage", [this](Invocation& call) {
        // A missing style or any value below 1 becomes 0, which gives Ok and no icon; a missing or
        // empty title gives the default caption.
        int style = call.Arg(1).IsMissing() ? 0 : call.Arg(1).i2();
        if (style < 1) style = 0;
        std::string title = call.Arg(2).IsMissing() ? "" : call.Arg(2).bstr();
        orvo::msgbox::Show(title.empty() ? kDefaultCaption : title, call.Arg(0).bstr(), MessageButtons(style),
                           MessageIcon(style));
        return kOk;
    });
    m.Method("Disable", [this](Invocation& call) {
        ControlError error;
        Disable(&error);
        // A nonzero error number, which here comes only from writing the log line, goes back to
        // the page. The switch itself has already happened.
        return error.number ? ReportToPage(call, error) : kOk;
    });
    m.Method("Enable", [this](Invocation& call) {
        ControlError error;
        Enable(&error);
        return error.number ? ReportToPage(call, error) : kOk;
    });
    m.Method("Init", [this](Invocation&) {
        Init();
        return kOk;
    });
    m.Method("ShowColor", [this](Invocation&) {
        if (auto colour = AskColour(settings_.CurrentColor)) settings_.CurrentColor = *colour;
        return kOk;
    });
    m.Method("SetImageBorderVisible", [this](Invocation& call) {
        canvasBorder_ = call.Arg(0).IsTrue();
        Repaint();
        return kOk;
    });
    m.Method("LoadImageFile", [this](Invocation& call) {
        return PageCall(call, [this, &call] {
            std::string reason;
            PictureProblem problem = PictureProblem::None;
            auto picture = LoadPictureFile(call.Arg(0).bstr(), &reason, &problem);
            // Inside PageCall each problem other than None becomes a page error: NotFound as
            // file-not-found, the others as an invalid picture, with TooLarge carrying its reason.
            switch (problem) {
                case PictureProblem::None:
                    break;
                case PictureProblem::NotFound:
                    Raise(kErrFileNotFound);
                case PictureProblem::NotAPicture:
                    Raise(kErrInvalidPicture);
                case PictureProblem::TooLarge:
                    Raise(kErrInvalidPicture, reason);
            }
            // On success the picture replaces the canvas, the control follows its size unless a
            // signature image is shown, and Init runs again.
            canvas_.SetPicture(std::move(*picture));
            FollowCanvasSize();
            Init();
        });
    });
    m.Method("SaveImageFile", [this](Invocation& call) {
        std::string target = call.Arg(0).IsMissing() ? "" : call.Arg(0).bstr();
        // A missing or empty path asks the user for one; a cancelled dialog leaves the target
        // empty.
        if (target.empty()) target = AskSaveFile().value_or("");
        // The canvas's pixels go to the encoder as they are: a bitmap copy
        // of a page would only cost its size once more.
        ControlError error;
        if (!SaveJpegFile(canvas_.Image(), target, 90, &error)) {
            return ReportToPage(call, error);
        }
        return kOk;
    });
    m.Method("SetImage", [this](Invocation& call) {
        SetImage(call.Arg(0).i4());
        return kOk;
    });
    // SendFileToHost and GetFileFromHost: customer, port, host name, source, destination.
    auto copy = [this](bool send) {
        return [this, send](Invocation& call) {
            const HostCopyRequest request{call.Arg(0).bstr(), call.Arg(1).bstr(), call.Arg(2).bstr(),
                                          call.Arg(3).bstr(), call.Arg(4).bstr(), send};
            call.SetResult(Variant::Bool(CopyWithHost(request, {installPath_, workingFolder_, pscpDebug_})));
            return kOk;
        };
    };
    m.Method("SendFileToHost", copy(true));
    m.Method("GetFileFromHost", copy(false));
    m.Method("GetCurrentDirectory", [this](Invocation& call) {
        call.SetResult(Variant::BStr(workingFolder_));
        return kOk;
    });
    m.Method("RemoveFile", [](Invocation& call) {
        call.SetResult(Variant::Bool(RemoveFile(call.Arg(0).bstr())));
        return kOk;
    });
    m.Method("TempDir", [](Invocation& call) {
        call.SetResult(Variant::BStr(TempDir()));
        return kOk;
    });
    m.Method("TempFile", [this](Invocation& call) {
        // The first argument is read as a flag and the next two are optional texts. TempFile gets
        // a callback that runs the container's pending work.
        call.SetResult(Variant::BStr(TempFile(call.Arg(0).IsTrue(), OptionalText(call, 1), OptionalText(call, 2),
                                              [this] { YieldToEvents(); })));
        return kOk;
    });
    m.Method("SetLogFile", [this](Invocation& call) {
        // Later log lines go to the new path; lines already kept in memory stay as they are.
        trace_.logFilePath = TextOf(call.Arg(0));
        return kOk;
    });
    m.Method("SetDebugImage", [this](Invocation& call) {
        debugImagePrefix_ = TextOf(call.Arg(0));
        return kOk;
    });
    // Taken last, once every member has been added.
    memberProblems_ = m.Problems();
}

int32_t PlenvoCtrl::WidthTwips() const { return canvas_.WidthTwips(); }
int32_t PlenvoCtrl::HeightTwips() const { return canvas_.HeightTwips(); }

// While the requested or on-pad signature image is shown, the control keeps its size instead of
// following the canvas.
void PlenvoCtrl::FollowCanvasSize() {
    const int32_t image = area_->CurrentImage();
    if (image != kImageSignatureRequested && image != kImageSignatureOnPad) {
        SizeChanged(WidthTwips(), HeightTwips());
    }
}

void PlenvoCtrl::SizeChanged(int32_t widthTwips, int32_t heightTwips) {
    // Integer division truncates, e.g. 4510 by 3000 twips requests 300 by 200 pixels.
    RequestSize(widthTwips / kTwipsPerPixel, heightTwips / kTwipsPerPixel);
}

// Runs what the container's loop has for us (a page read's completion); a
// manual loop's clock stays where the container put it.
void PlenvoCtrl::YieldToEvents() {
    // With nothing pending it sleeps 5 ms, so callers that loop on it until a read finishes do not
    // spin the processor.
    if (orvo::com::ContainerLoop().RunPending() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void PlenvoCtrl::SwitchEnabled(bool enabled, ControlError* error) {
    // The log line is written first; a logging failure fills the error but does not stop the
    // switch.
    trace_.WriteLog(enabled ? "Enable!!!!!!!!!!!!!!!!" : "Disable!!!!!!!!!!!!!!!!", error);
    pictureEnabled_ = enabled;
    area_->SetEnabled(enabled);
    disabled_ = !enabled;
    Repaint();
}

void PlenvoCtrl::SetImage(int32_t index) {
    TraceQuietly("SetImage " + std::to_string(index));
    // Hidden first; only an index other than the signature request shows the page picture again.
    pictureVisible_ = false;
    const int32_t shown = area_->ShowImage(index);
    if (index == kImageSignatureRequested) {
        // Mode 2 when the engine ended on the pad image, otherwise 1.
        inkInputMode_ = shown == kImageSignatureOnPad ? 2 : 1;
        auto word = [](bool visible) { return visible ? "True" : "False"; };
        TraceQuietly(std::string("  >>SetImage end. Quillet1.Visible=") + word(area_->Capture().PadShown()) +
                     " InkPicture1.Visible=" + word(area_->Ink().Visible()));
    } else {
        pictureVisible_ = true;
    }
    FollowCanvasSize();
    Repaint();
}

void PlenvoCtrl::PutPictureFromUrl(const std::string& url) {
    pictureUrl_ = url;
    // The URL is always stored, but a read starts only in user mode and with a non-empty URL. The
    // loading flag is set before the start, so a completion that arrives during the start call
    // still clears it.
    if (AmbientUserMode() && !url.empty()) {
        pictureLoading_ = true;
        if (startRead_)
            startRead_(url, "PictureFromURL");
        else
            ReadThroughDataPath(url);
    }
    DispId id = orvo::com::kDispIdUnknown;
    // The change is announced whether or not a read started.
    if (GetIDsOfNames("PictureFromURL", &id) == kOk) PropertyChanged(id);
}

void PlenvoCtrl::ReadThroughDataPath(const std::string& url) {
    // The data path is created once and reused for every later read.
    if (!dataPath_) dataPath_ = std::make_unique<orvo::com::DataPath>(orvo::com::ContainerLoop());
    const uint64_t number = ++pageRead_;
    // The data path drops completions once it is gone, so `this` outlives them.
    dataPath_->Read(url, kMaxPictureBytes, [this, number](const orvo::com::DataResult& result) {
        // Each read keeps its own number; e.g. if reads 1 and 2 are started and read 1 finishes
        // afterwards, 1 != 2 and it is dropped. A failed result still completes, with an empty
        // picture.
        if (number != pageRead_) return;
        std::optional<Picture> picture;
        if (result.ok) picture = PictureFromBytes(result.bytes);
        OnReadComplete("PictureFromURL", std::move(picture));
    });
}

void PlenvoCtrl::OnReadComplete(const std::string& propertyName, std::optional<Picture> picture) {
    if (propertyName != "PictureFromURL") return;
    // Every read clears the markers and ends the wait, failed ones too (the
    // old page stays, clean), so SetMarkers never hangs and the page learns
    // that its markers are gone.
    markers_.ClearMarkers();
    if (picture) {
        canvas_.SetPicture(std::move(*picture));
        // The clean copy is taken from the new page after the markers were cleared, so it holds no
        // marks.
        canvas_.SaveCleanCopy();
        FollowCanvasSize();
    }
    Repaint();
    pictureLoading_ = false;
}

orvo::msgbox::Answer PlenvoCtrl::Ask(const std::string& caption, const std::string& text,
                                     orvo::msgbox::Buttons buttons, orvo::msgbox::Icon icon) {
    // An empty caption gives the default caption.
    return orvo::msgbox::Show(caption.empty() ? kDefaultCaption : caption, text, buttons, icon);
}

// Only a Yes answer counts; closing the box counts as No.
bool PlenvoCtrl::AskClearMarks() {
    return orvo::msgbox::Show("CLEAR", "Are you sure you wish to clear the marks?", orvo::msgbox::Buttons::YesNo,
                              orvo::msgbox::Icon::None) == orvo::msgbox::Answer::Yes;
}

// pictureEnabled_ is set by SwitchEnabled, so Disable stops all four mouse handlers from reaching
// the markers.
void PlenvoCtrl::CanvasMouseMove(double x, double y) {
    if (pictureEnabled_) markers_.MouseMove(x, y);
}

void PlenvoCtrl::CanvasClick() {
    if (pictureEnabled_) markers_.Click();
}

void PlenvoCtrl::CanvasDoubleClick() {
    if (pictureEnabled_) markers_.DoubleClick();
}

void PlenvoCtrl::CanvasMouseUp() {
    if (pictureEnabled_) markers_.MouseUp();
}

// Function-local statics give one flag per process, false until set. Being atomic, they can be set
// and read from different threads without a data race.
std::atomic<bool>& SafeForScripting() {
    static std::atomic<bool> flag{false};
    return flag;
}

std::atomic<bool>& SafeForInitialising() {
    static std::atomic<bool> flag{false};
    return flag;
}

orvo::com::ObjectSafety* PlenvoCtrl::Safety() {
    // One object serves every control and reads both flags through pointers, so a later change to
    // a flag applies at once.
    static orvo::com::FlagObjectSafety safety(&SafeForScripting(), &SafeForInitialising());
    return &safety;
}

}  // namespace plenvo
