/*
 * Ties the signature engine to the control: it builds the pad child, registers the page-callable
 * members, and handles Init, Terminate, SetImage and enabling. The constructor binds the
 * ink-surface event handlers, so ink input is routed back through the engine to the owner's
 * events. ShowImage decides whether a requested signature goes to the pad (998) or the ink surface
 * (999). Later calls such as CreateStrokeString depend on the currentImage_ value it sets.
 */
#include "controls/formimage/logic/signature_engine.h"

#include "controls/formimage/logic/control_error.h"
#include "controls/formimage/logic/script_text.h"
#include "controls/formimage/logic/twips.h"
#include "platform/com/member_table.h"

namespace plenvo {

using orvo::com::Invocation;
using orvo::com::kOk;
using orvo::com::Variant;

namespace {

// Ink surface backgrounds: grey while the pointer is over the surface, white after it leaves.
constexpr uint32_t kGrey = 0xC0C0C0;
constexpr uint32_t kWhite = 0xFFFFFF;

}  // namespace

// Every piece shares the owner. The ink events are bound here, so the handlers exist before any
// ink input can arrive.
SignatureEngine::SignatureEngine(SignatureOwner& owner)
    : owner_(owner), detection_(owner), ink_(owner), texts_(owner) {
    BindInkEvents();
}

// The pad link is released when the engine goes away.
SignatureEngine::~SignatureEngine() { pad_.Release(); }

void SignatureEngine::CreateChildren() {
    // Every event the pad raises arrives in PadEvent by its dispatch id.
    pad_.Create([this](orvo::com::DispId id) { PadEvent(id); });
}

void SignatureEngine::AddMembers(orvo::com::MemberTableBuilder& m) {
    capture_.AddLayoutFields(m);
    ink_.AddFields(m);
    // The methods that can fail on the pad or the ink go through PageCall. The ones below with a
    // plain body always answer kOk to the page.
    m.Method("CreateStrokeString", [this](Invocation& call) {
        return PageCall(call, [this] { CreateStrokeString(); });
    });
    m.Method("LoadInkData", [this](Invocation& call) {
        return PageCall(call, [this, &call] { ink_.LoadInkData(call.Arg(0).bstr()); });
    });
    m.Method("SetInkSize", [this](Invocation& call) {
        return PageCall(call, [this, &call] { SetInkSize(call.Arg(0).i4(), call.Arg(1).i4()); });
    });
    m.Method("ClearSignature", [this](Invocation&) {
        ClearSignature();
        return kOk;
    });
    m.Method("SetSignature", [this](Invocation& call) {
        SetSignature(call.Arg(0).bstr());
        return kOk;
    });
    m.Method("SetPenWidth", [this](Invocation& call) {
        SetPenWidth(call.Arg(0).i2());
        return kOk;
    });
    m.Method("QuilletChangeDeviceInINI", [this](Invocation& call) {
        detection_.QuilletChangeDeviceInINI(call.Arg(0).bstr());
        return kOk;
    });
    m.Method("QuilletSetAnnotation", [this](Invocation& call) {
        texts_.QuilletSetAnnotation(call.Arg(0).bstr(), call.Arg(1).bstr(), call.Arg(2).bstr(), call.Arg(3).bstr());
        return kOk;
    });
    m.Method("GetImageQuality", [this](Invocation& call) {
        call.SetResult(Variant::BStr(texts_.ImageQuality()));
        return kOk;
    });
    m.Method("QuilletSetWexmoorModel", [this](Invocation&) {
        QuilletSetWexmoorModel(owner_);
        return kOk;
    });
    m.Method("QuilletRunSetup", [this](Invocation&) {
        QuilletRunSetup(owner_);
        return kOk;
    });
    m.Method("SaveTempImage", [this](Invocation& call) {
        // TextOf lets a number or a date serve as the path; when conversion fails the path is
        // empty. The pad call runs inside Skip.
        const std::string path = TextOf(call.Arg(0));
        Skip([&] { pad_.Call(padid::kWriteImageFile, {Variant::BStr(path)}); });
        return kOk;
    });
}

// The detection is reset first, so the quiet logging and the model setting apply to the fresh
// state. The pad's position goes back to the origin.
void SignatureEngine::Init(bool tracing, const std::string& modelSetting) {
    detection_.Reset(pad_);
    if (!tracing) detection_.QuietPadLogging(pad_);
    if (!modelSetting.empty()) detection_.UseModelSetting(modelSetting);
    pad_.left = pad_.top = 0;
    ink_.Reset();
    texts_.Reset();
}

// Only a pad that detection marks as started is unloaded.
void SignatureEngine::Terminate() {
    if (detection_.PadStarted()) QuilletUnload();
}

// All capture icons and the pad are hidden first. Any index other than 999 is stored and returned
// unchanged. For 999 with a pad connected, the answer is 998 and the pad is shown; with no pad it
// stays 999 and the ink surface is shown.
int32_t SignatureEngine::ShowImage(int32_t index) {
    currentImage_ = index;
    capture_.ShowAll(false);
    capture_.ShowPad(false);
    if (index != kImageSignatureRequested) return index;
    if (Connected()) {
        // QuilletInit runs inside Skip, so the switch to 998 happens even when the pad's start
        // fails.
        Skip([&] { QuilletInit(); });
        currentImage_ = kImageSignatureOnPad;
        capture_.ShowPad(true);
    } else {
        ink_.Show(true);
    }
    return currentImage_;
}

void SignatureEngine::SetEnabled(bool enabled) {
    ink_.SetEnabled(enabled);
    capture_.ShowAll(enabled);
}

// Reading clears the flag, so one right-button press yields exactly one true.
bool SignatureEngine::TakeMenuRequest() {
    const bool requested = menuRequested_;
    menuRequested_ = false;
    return requested;
}

// ---- the ink surface ----

void SignatureEngine::BindInkEvents() {
    InkEvents events;
    events.stroke = [this] { owner_.RaiseSignatureChange(); };
    events.dblClick = [this] { owner_.SetMarksDoubleClicked(true); };
    // Button 2 (right) asks for the menu, but only while the ink surface is enabled.
    events.mouseDown = [this](int button, int, int) {
        if (!ink_.Enabled()) return;
        if (button == 2) menuRequested_ = true;
    };
    // After a confirmed double-click the signature is cleared. The flag is reset either way, then
    // the strokes are saved and the change event is raised even when nothing was cleared.
    events.mouseUp = [this](int, int, int) {
        if (owner_.MarksDoubleClicked() && AskClear()) ClearSignature();
        owner_.SetMarksDoubleClicked(false);
        CreateStrokeString();
        Trace("InkPicture1_MouseUp - RaiseEvent onsignaturechange");
        owner_.RaiseSignatureChange();
    };
    // Leaving the surface restores white, and a change is raised only if there is ink on it.
    events.mouseLeave = [this] {
        ink_.SetBackColour(kWhite);
        if (ink_.Surface().ink.Count() > 0) {
            CreateStrokeString();
            Trace("InkPicture1_MouseLeave - RaiseEvent onsignaturechange");
            owner_.RaiseSignatureChange();
        }
    };
    // The two argument-less events: entering the surface greys it (the
    // counterpart of leaving), and a resize re-enables an empty, disabled one.
    events.mouseEnter = [this] { ink_.SetBackColour(kGrey); };
    events.resize = [this] {
        if (ink_.Surface().ink.Count() == 0 && !ink_.Enabled()) ink_.SetEnabled(true);
    };
    ink_.SetEvents(std::move(events));
}

void SignatureEngine::InkInput(const InkMouse& input) { ink_.Mouse(input); }

// Replays the points as a mouse would: a press with button 1 at the first point, moves with no
// button, and a release at the last point. A single point gives a press and a release at the same
// spot; an empty list does nothing.
void SignatureEngine::InkStroke(const std::vector<std::pair<int, int>>& points) {
    if (points.empty()) return;
    InkInput({InkMouse::Kind::Down, 1, points.front().first, points.front().second});
    for (size_t i = 1; i < points.size(); ++i) InkInput({InkMouse::Kind::Move, 0, points[i].first, points[i].second});
    InkInput({InkMouse::Kind::Up, 1, points.back().first, points.back().second});
}

void SignatureEngine::CreateStrokeString() {
    // Strokes are saved only while the ink surface holds the request (999). On the pad (998) or
    // the page, nothing is saved.
    if (currentImage_ == kImageSignatureRequested) ink_.SaveStrokes();
}

// The size comes in pixels, and the pad's twips size is that times kTwipsPerPixel. The picture box
// then follows the ink surface, the icons go just right of the pad's top edge, and the owner takes
// the pad's twips size.
void SignatureEngine::SetInkSize(int32_t x, int32_t y) {
    ink_.SetInkSize(x, y);
    pad_.width = x * kTwipsPerPixel;
    pad_.height = y * kTwipsPerPixel;
    // Without a pad the ink surface serves alone; a pad that refuses the
    // size reaches the page.
    if (pad_.Exists()) {
        pad_.PutLong(padid::kImageWidth, x);
        pad_.PutLong(padid::kImageHeight, y);
    }
    const InkSurface& ink = ink_.Surface();
    texts_.PlaceBox({ink.left, ink.top, ink.width, ink.height});
    capture_.PlaceIcons(pad_.left + pad_.width, pad_.top);
    owner_.SizeChanged(pad_.width, pad_.height);
}

// Pen width 2 gives a factor of 1.5, width 3 gives 2.0, and any other width gives 1.0. For width 2
// the pad gets 945 and 810, then a factor of 150. A ControlError is shown to the person as its
// number and description.
void SignatureEngine::SetPenWidth(int width) {
    try {
        ink_.SetPenWidth(width);
        const double f = width == 2 ? 1.5 : width == 3 ? 2.0 : 1.0;
        pad_.Call(padid::kPenWidthSize, {Variant::I2(1), Variant::I4(static_cast<int32_t>(630 * f)),
                                         Variant::I4(static_cast<int32_t>(540 * f))});
        pad_.Call(padid::kPenWidthFactor, {Variant::R8(100 * f), Variant::R8(0.03), Variant::R8(0.0)});
    } catch (const ControlError& error) {
        owner_.Ask("", std::to_string(error.number) + " " + error.description, orvo::msgbox::Buttons::Ok,
                   orvo::msgbox::Icon::None);
    }
}

}  // namespace plenvo
