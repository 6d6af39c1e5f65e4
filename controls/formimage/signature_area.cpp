/*
 * Runs the control's signature area against the state of the control that owns it, reached through
 * c_. Pad calls made while the control starts or saves go through Skip. CreateChildren creates the
 * pad link with PadEvent as its event sink and installs the ink surface's handlers. After that,
 * strokes, releases and leaves save the stroke text and fire the signature-change event.
 * SetInkSize keeps the pad, the ink surface, the signature box and the three icons laid out
 * together in twips. SetPenWidth checks the width before passing scaled values to the pad.
 */
#include "controls/formimage/signature_area.h"

#include "controls/formimage/logic/pad_model_form.h"
#include "controls/formimage/plenvo_ctrl.h"

namespace plenvo {

namespace {

constexpr uint32_t kGrey = 0xC0C0C0;
constexpr uint32_t kWhite = 0xFFFFFF;
const char kClearQuestion[] = "Are you sure you wish to clear the signature?";

}  // namespace

// The control must be non-null and outlive this area, since c_ keeps a reference to it.
SignatureArea::SignatureArea(PlenvoCtrl* control) : c_(*control) {
    icon_.toolTip = "Wexmoor Digital Signature: Click here to sign using the tablet...";
    icon2_.toolTip = "Accept Signature";
    icon3_.toolTip = "Cancel Signature";
}

SignatureArea::~SignatureArea() { pad_.Release(); }

void SignatureArea::CreateChildren() {
    // CreateChildren has to run before the pad or the ink surface raise events, because it wires
    // the pad's events to PadEvent and the surface's events to InkHandlers.
    pad_.Create([this](orvo::com::DispId id) { PadEvent(id); });
    InkHandlers();
}

void SignatureArea::Trace(const std::string& line) { c_.trace_.WriteLog(line); }

void SignatureArea::Fire(orvo::com::DispId id) { c_.FireEvent(id, {}); }

// Only a Yes answer counts; any other answer leaves the signature as it is.
bool SignatureArea::AskClear() {
    return c_.host_->MessageBox("CLEAR", kClearQuestion, orvo::msgbox::Buttons::YesNo, orvo::msgbox::Icon::None) ==
           orvo::msgbox::Answer::Yes;
}

void SignatureArea::InitPadReset() {
    tabletDetected_ = false;
    // A control whose pad is not installed still starts.
    Skip([&] { pad_.Call(padid::kReset); });
    Skip([&] { pad_.CallShorts(padid::kLogging, {1}); });
}

void SignatureArea::InitPadLogging() {
    Skip([&] { pad_.CallShorts(padid::kLogging, {1}); });
}

void SignatureArea::InitSignatureState() {
    // The ink size is zeroed here, so InkSize reports 0 x 0 until SetInkSize runs again.
    inkSize_ = {0, 0};
    pad_.left = pad_.top = 0;
    ink_.left = ink_.top = 0;
    ink_.collecting = true;
    c_.children_.signatureVisible = false;
    annotationAction_.clear();
    annotationName_.clear();
    annotationDate_.clear();
    annotationId_.clear();
}

void SignatureArea::Terminate() {
    // QuilletUnload runs only if the pad was started.
    if (padStarted_) QuilletUnload();
}

void SignatureArea::HideForSetImage() {
    icon_.visible = icon2_.visible = icon3_.visible = false;
    c_.children_.padVisible = false;
}

bool SignatureArea::StartPadIfConnected() {
    // The result reflects only the connection check, so it is true even when QuilletInit goes no
    // further.
    if (!QuilletGetTabletConnected()) return false;
    Skip([&] { QuilletInit(); });
    return true;
}

void SignatureArea::SetInkEnabled(bool enabled) {
    // The surface's own flag and the child state the control reports are set together, so they
    // never disagree.
    ink_.enabled = enabled;
    c_.children_.inkEnabled = enabled;
}

void SignatureArea::ShowAllIcons(bool visible) { icon_.visible = icon2_.visible = icon3_.visible = visible; }

void SignatureArea::SignatureDblClick() {
    // On a disabled control a double-click is ignored without asking.
    if (!c_.controlDisabled_ && AskClear()) ClearSignature();
}

void SignatureArea::SaveTempImage(const std::string& path) {
    Skip([&] { pad_.Call(padid::kWriteImageFile, {orvo::com::Variant::BStr(path)}); });
}

void SignatureArea::QuilletSetWexmoorModel() {
    // The stored model prefills the dialog. A cancelled dialog returns no value and leaves the
    // setting untouched.
    const std::string stored = c_.ReadSetting(static_cast<int32_t>(kHkeyCurrentUser), "WexmoorModel");
    std::optional<std::string> model = c_.host_->PadModelDialog(stored);
    if (!model) return;
    c_.WriteSetting("WexmoorModel", *model);
    c_.host_->MessageBox("Accept", kPadModelAccepted, orvo::msgbox::Buttons::Ok, orvo::msgbox::Icon::Information);
}

// ---- ink ----

void SignatureArea::InkHandlers() {
    InkEvents events;
    events.stroke = [this] { Fire(kEventSignatureChange); };
    events.dblClick = [this] { c_.markers_.SetDoubleClicked(true); };
    // A disabled surface ignores presses. Button 2 (right) also leaves a menu request for
    // TakeMenuRequest to consume.
    events.mouseDown = [this](int button, int, int) {
        if (!ink_.enabled) return;
        penWidthEntryVisible_ = true;
        if (button == 2) menuRequested_ = true;
    };
    events.mouseUp = [this](int, int, int) {
        // The double-click flag is cleared on every release, so only the release that ends a
        // double-click asks to clear.
        if (c_.markers_.DoubleClicked() && AskClear()) ClearSignature();
        c_.markers_.SetDoubleClicked(false);
        CreateStrokeString();
        Trace("InkPicture1_MouseUp - RaiseEvent onsignaturechange");
        Fire(kEventSignatureChange);
    };
    events.mouseLeave = [this] {
        ink_.backColour = kWhite;
        // Leaving an empty surface only restores the colour; no event fires.
        if (ink_.ink.Count() > 0) {
            CreateStrokeString();
            Trace("InkPicture1_MouseLeave - RaiseEvent onsignaturechange");
            Fire(kEventSignatureChange);
        }
    };
    // The two argument-less events: entering the surface greys it (the
    // counterpart of leaving), and a resize re-enables an empty, disabled one.
    events.mouseEnter = [this] { ink_.backColour = kGrey; };
    events.resize = [this] {
        if (ink_.ink.Count() == 0 && !ink_.enabled) SetInkEnabled(true);
    };
    ink_.SetEvents(std::move(events));
}

void SignatureArea::CreateStrokeString() {
    // Outside the signature-requested image, strokeString_ keeps whatever it held before.
    if (c_.currentImage_ == kImageSignatureRequested) c_.strokeString_ = ink_.ink.Save();
}

void SignatureArea::LoadInkData(const std::string& text) {
    if (!ink_.ink.Load(text)) throw PadCallError(5, "Invalid procedure call or argument");
}

void SignatureArea::SetInkSize(int32_t x, int32_t y) {
    // Both sizes must fit a short. For example, 40000 x 100 throws Overflow before any size or
    // position changes.
    if (x < -32768 || x > 32767 || y < -32768 || y > 32767) throw PadCallError(6, "Overflow");
    inkSize_ = {static_cast<int16_t>(x), static_cast<int16_t>(y)};
    Trace("SetInkSize = " + std::to_string(x) + " x " + std::to_string(y));
    pad_.width = x * kTwipsPerPixelX;
    pad_.height = y * kTwipsPerPixelY;
    ink_.width = pad_.width;
    ink_.height = pad_.height;
    ink_.Resized();
    pad_.PutLong(padid::kImageWidth, x);
    pad_.PutLong(padid::kImageHeight, y);
    // The box is copied after Resized so it matches the surface's settled place.
    signatureBox_ = {ink_.left, ink_.top, ink_.width, ink_.height};
    const int32_t w = icon_.width;
    const int32_t right = pad_.left + pad_.width;
    // icon_ and icon3_ share the top-right corner, and icon2_ sits one icon plus two pixels
    // further left. For example, with 240-twip icons and a pad from 0 to 3000, icon_ is at 2760
    // and icon2_ is at 2520 minus two pixels.
    icon_.left = right - w;
    icon2_.left = right - 2 * w - 2 * kTwipsPerPixelX;
    icon3_.left = right - w;
    icon_.top = pad_.top;
    icon3_.top = pad_.top;
    icon2_.top = icon_.top;
    c_.host_->SizeChanged(pad_.width, pad_.height);
}

void SignatureArea::SetPenWidth(int nWidth) {
    try {
        // The ink width is a short: a width whose 40-fold leaves its range
        // is refused before anything changes.
        const int inkWidth = nWidth * 40;
        // For example, nWidth 1000 gives 40000, which throws. The catch below reports it, and the
        // pen width and currentPenWidth_ stay unchanged.
        if (inkWidth < INT16_MIN || inkWidth > INT16_MAX) throw PadCallError(6, "Overflow");
        ink_.penWidth = static_cast<float>(inkWidth);
        c_.currentPenWidth_ = nWidth;
        // Widths 2 and 3 scale the pad by 1.5 and 2, and every other width by 1. For example,
        // width 2 sends a range of 945 and 810 with a scale of 150.
        const double f = nWidth == 2 ? 1.5 : nWidth == 3 ? 2.0 : 1.0;
        pad_.Call(padid::kPenWidthRange,
                  {orvo::com::Variant::I2(1), orvo::com::Variant::I4(static_cast<int32_t>(630 * f)),
                   orvo::com::Variant::I4(static_cast<int32_t>(540 * f))});
        pad_.Call(padid::kPenWidthScale,
                  {orvo::com::Variant::R8(100 * f), orvo::com::Variant::R8(0.03), orvo::com::Variant::R8(0.0)});
    } catch (const PadCallError& error) {
        // Any PadCallError from the try ends here in a message box and is not rethrown. If a pad
        // call fails, the ink width has already changed.
        c_.host_->MessageBox(kDefaultCaption, std::to_string(error.number) + " " + error.what(),
                             orvo::msgbox::Buttons::Ok, orvo::msgbox::Icon::None);
    }
}

}  // namespace plenvo
