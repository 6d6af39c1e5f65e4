// Capture with the pad: the LCD layout, the icons and their blinking, the
// touch buttons, the pen and icon events, LCD refresh, shutdown and the
// pad's setup program.
#include <thread>

#include "controls/formimage/logic/pad_capture.h"

#include "controls/formimage/logic/signature_texts.h"
#include "controls/formimage/logic/twips.h"
#include "platform/com/container_loop.h"
#include "platform/com/member_table.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace plenvo {

namespace {

constexpr int kKeyCancel = 'C';
constexpr int kKeyAccept = 'A';
constexpr int kHotSpotWidth = 80;

const char kCaptureError[] =
    "QuilletCaptureSignature Error - cannot set tablet mode!  You will not be able to capture a signature.  Please "
    "confirm that your Wexmoor Signature Capture Device is attached and working properly.  If the problem persists, "
    "please contact Orvo support.";
const char kSetupNotice[] =
    "Please close Velmora before completing this installation.  If you experience an error while installing, please "
    "close ALL applications and re-run the setup from the icon in your Start Menu.";
const char kSignWithPadTip[] = "Wexmoor Digital Signature: Please sign using the signature pad and click here to accept...";

const char kClearQuestion[] = "Are you sure you wish to clear the signature?";

std::string N(int value) { return std::to_string(value); }

}  // namespace

PadCapture::PadCapture(SignatureOwner& owner, PadDetection& detection)
    : owner_(owner), detection_(detection), pad_(detection.Pad()) {
    icon_.toolTip = "Wexmoor Digital Signature: Click here to sign using the tablet...";
    icon2_.toolTip = "Accept Signature";
    icon3_.toolTip = "Cancel Signature";
}

bool PadCapture::AskClear() {
    return owner_.Ask("CLEAR", kClearQuestion, orvo::msgbox::Buttons::YesNo, orvo::msgbox::Icon::None) ==
           orvo::msgbox::Answer::Yes;
}

bool PadCapture::Capturing() {
    bool capturing = false;
    Skip([&] { capturing = pad_.GetShort(padid::kTabletState) == 1; });
    return capturing;
}

void PadCapture::PlaceIcons(int32_t right, int32_t top) {
    const int32_t w = icon_.width;
    icon_.left = right - w;
    icon2_.left = right - 2 * w - 2 * kTwipsPerPixel;
    icon3_.left = right - w;
    icon_.top = top;
    icon3_.top = top;
    icon2_.top = icon_.top;
}

void PadCapture::ShowAll(bool visible) {
    icon_.visible = icon2_.visible = icon3_.visible = visible;
    iconsShown_ = visible;
}

void PadCapture::AddLayoutFields(orvo::com::MemberTableBuilder& m) {
    m.Field("SPTOP_SIGNAREA", &layout_.SPTOP_SIGNAREA);
    m.Field("SPTOP_CANCELACCEPT", &layout_.SPTOP_CANCELACCEPT);
    m.Field("SPSIGNAREA_HEIGHT", &layout_.SPSIGNAREA_HEIGHT);
    m.Field("SPLCDWIDTH", &layout_.SPLCDWIDTH);
    m.Field("SPLCDHEIGHT", &layout_.SPLCDHEIGHT);
    m.Field("SPLCD_BUTTON_WIDTH", &layout_.SPLCD_BUTTON_WIDTH);
    m.Field("SPLCD_BUTTON_HEIGHT", &layout_.SPLCD_BUTTON_HEIGHT);
    m.Field("SPLEFT_CANCEL", &layout_.SPLEFT_CANCEL);
    m.Field("SPLEFT_ACCEPT", &layout_.SPLEFT_ACCEPT);
    m.Field("SPCOMPRESSION_MODE", &layout_.SPCOMPRESSION_MODE);
    m.Field("SPWRITE_LCDIMAGE", &layout_.SPWRITE_LCDIMAGE);
    m.Field("SPJUSTIFYMODE", &layout_.SPJUSTIFYMODE);
}

// One line of the pad's properties as it reads them back.
std::string PadCapture::PropertyLine(const std::string& prefix, bool full) {
    std::string line = prefix;
    auto add = [&](const char* name, orvo::com::DispId id) {
        std::string value;
        try {
            value = N(pad_.GetShort(id));
        } catch (const ControlError&) {
            value = "";
        }
        line += std::string(" ") + name + value;
    };
    add(".SigCompressionMode=", padid::kSigCompressionMode);
    add(".DisplayMode=", padid::kDisplayMode);
    add(".SetEventEnableMask=", padid::kSetEventEnableMask);
    if (full) {
        add(".JustifyX=", padid::kJustifyX);
        add(".JustifyY=", padid::kJustifyY);
        add(".JustifyMode=", padid::kJustifyMode);
    }
    return line;
}

void PadCapture::AddHotSpots() {
    const PadLayout& l = layout_;
    pad_.CallShorts(padid::kKeyPadAddHotSpot,
                    {kKeyCancel, 1, l.SPLEFT_CANCEL, l.SPTOP_CANCELACCEPT, kHotSpotWidth, l.SPLCD_BUTTON_HEIGHT});
    pad_.CallShorts(padid::kKeyPadAddHotSpot,
                    {kKeyAccept, 1, l.SPLEFT_ACCEPT, l.SPTOP_CANCELACCEPT, kHotSpotWidth, l.SPLCD_BUTTON_HEIGHT});
}

void PadCapture::QuilletInitControl() {
    Trace("QuilletInitControl");
    const PadLayout& l = layout_;
    Skip([&] { pad_.CallShorts(padid::kSetPadOption, {1}); });
    Skip([&] { pad_.PutLong(padid::kImageWidth, pad_.width / kTwipsPerPixel); });
    Skip([&] { pad_.PutLong(padid::kImageHeight, pad_.height / kTwipsPerPixel); });
    Skip([&] { pad_.PutShort(padid::kSigCompressionMode, l.SPCOMPRESSION_MODE); });
    Skip([&] { pad_.CallShorts(padid::kSetSigWindow, {1, 0, l.SPTOP_SIGNAREA, l.SPLCDWIDTH, l.SPSIGNAREA_HEIGHT}); });
    Skip([&] { pad_.PutShort(padid::kJustifyX, 100); });
    Skip([&] { pad_.PutShort(padid::kJustifyY, 100); });
    Skip([&] { pad_.PutShort(padid::kJustifyMode, l.SPJUSTIFYMODE); });
    if (detection_.QuilletGetTabletConnected()) {
        Trace("  >>QuilletInitControl TABLET CONNECTED!");
        Skip([&] { pad_.PutShort(padid::kDisplayMode, 3); });
        Skip([&] { pad_.Call(padid::kClearTablet); });
        Trace("  >>QuilletInitControl .ClearTablet");
        Trace("  >>QuilletInitControl Calling QuilletRefreshLCD");
        Skip([&] { QuilletRefreshLCD(); });
        Skip([&] { pad_.CallShorts(padid::kCapture, {3}); });
        if (l.SPWRITE_LCDIMAGE == 1) {
            const std::string buttonTail = N(l.SPTOP_CANCELACCEPT) + "," + N(kHotSpotWidth) + "," +
                                           N(l.SPLCD_BUTTON_HEIGHT) + " called";
            const std::string windowTail =
                N(l.SPTOP_SIGNAREA) + ", " + N(l.SPLCDWIDTH) + "," + N(l.SPSIGNAREA_HEIGHT) + " called";
            Skip([&] {
                pad_.CallShorts(padid::kKeyPadAddHotSpot, {kKeyCancel, 1, l.SPLEFT_CANCEL, l.SPTOP_CANCELACCEPT,
                                                           kHotSpotWidth, l.SPLCD_BUTTON_HEIGHT});
            });
            Trace("  >>QuilletInitControl .KeyPadAddHotSpot Asc(\"C\"), 1, " + N(l.SPLEFT_CANCEL) + "," + buttonTail);
            Skip([&] {
                pad_.CallShorts(padid::kKeyPadAddHotSpot, {kKeyAccept, 1, l.SPLEFT_ACCEPT, l.SPTOP_CANCELACCEPT,
                                                           kHotSpotWidth, l.SPLCD_BUTTON_HEIGHT});
            });
            Trace("  >>QuilletInitControl .KeyPadAddHotSpot Asc(\"A\"), 1, " + N(l.SPLEFT_ACCEPT) + "," + buttonTail);
            Skip([&] {
                pad_.CallShorts(padid::kSetSigWindow, {1, 0, l.SPTOP_SIGNAREA, l.SPLCDWIDTH, l.SPSIGNAREA_HEIGHT});
            });
            Trace("  >>QuilletInitControl .SetSigWindow 1, 0, " + windowTail);
            Skip([&] {
                pad_.CallShorts(padid::kLCDSetWindow, {0, l.SPTOP_SIGNAREA, l.SPLCDWIDTH, l.SPSIGNAREA_HEIGHT});
            });
            Trace("  >>QuilletInitControl .LCDSetWindow 0, " + windowTail);
            Skip([&] { pad_.PutShort(padid::kJustifyX, 100); });
            Skip([&] { pad_.PutShort(padid::kJustifyY, 100); });
            Skip([&] { pad_.PutShort(padid::kJustifyMode, l.SPJUSTIFYMODE); });
        }
    }
    padShown_ = true;
    icon_.visible = false;
    Trace(PropertyLine("  >>QuilletInitControl Properties:", true));
}

void PadCapture::QuilletResetControl() {
    Trace("QuilletResetControl");
    pad_.Call(padid::kClearTablet);
    Trace("  >>QuilletResetControl called ClearTablet");
    if (detection_.QuilletGetTabletConnected()) {
        Trace("  >>QuilletResetControl Tablet Connected!");
        Trace("  >>QuilletResetControl set tabletstate = 0");
        pad_.PutShort(padid::kTabletState, 0);
        Trace("  >>QuilletResetControl get tabletstate = " + N(pad_.GetShort(padid::kTabletState)));
        Trace("  >>QuilletResetControl Calling QuilletRefreshLCD");
        QuilletRefreshLCD();
        if (layout_.SPWRITE_LCDIMAGE == 1) {
            Trace("  >>QuilletResetControl LCD Functions...");
            AddHotSpots();
            const PadLayout& l = layout_;
            pad_.CallShorts(padid::kLCDSetWindow, {0, l.SPTOP_SIGNAREA, l.SPLCDWIDTH, l.SPSIGNAREA_HEIGHT});
        }
    }
    padShown_ = true;
    icon_.visible = false;
}

void PadCapture::WaitOneSecond() {
    // The container's clock: its loop runs pending work and timers meanwhile.
    orvo::com::EventLoop& loop = orvo::com::ContainerLoop();
    if (loop.manual())
        loop.Advance(1000);
    else
        loop.WaitFor([] { return false; }, 1000);
    owner_.YieldToEvents();
}

bool PadCapture::QuilletCaptureSignature() {
    Trace("QuilletCaptureSignature");
    Trace(PropertyLine("  >>QuilletCaptureSignature Properties:", false));
    if (!detection_.QuilletGetTabletConnected()) return true;
    Trace("  >>QuilletCaptureSignature set tabletstate = 1");
    for (int tries = 0; tries < 10;) {
        pad_.PutShort(padid::kTabletState, 1);
        if (pad_.GetShort(padid::kTabletState) == 1) break;
        Trace("  >>QuilletCaptureSignature set tabletstate = 1 (retry)");
        WaitOneSecond();
        ++tries;
    }
    const int16_t state = pad_.GetShort(padid::kTabletState);
    if (state != 1) {
        owner_.Ask("", kCaptureError, orvo::msgbox::Buttons::Ok, orvo::msgbox::Icon::None);
        texts_->ClearSignature();
        return false;
    }
    Trace("  >>QuilletCaptureSignature get tabletstate = " + N(state));
    if (layout_.SPWRITE_LCDIMAGE == 1) {
        Trace("  >>QuilletCaptureSignature - writing bitmap to tablet LCD");
        // The LCD background picture (picBack) is the pad's own; its handle is 1.
        pad_.Call(padid::kLcdBitmap,
                  {orvo::com::Variant::I2(0), orvo::com::Variant::I2(2), orvo::com::Variant::I2(0),
                   orvo::com::Variant::I2(0), orvo::com::Variant::I2(layout_.SPLCDWIDTH),
                   orvo::com::Variant::I2(layout_.SPLCDHEIGHT), orvo::com::Variant::I4(kLcdBackgroundHandle)});
    }
    icon2_.visible = true;
    icon3_.visible = true;
    icon_.toolTip = kSignWithPadTip;
    return true;
}

void PadCapture::QuilletRefreshLCD() {
    const std::string model = detection_.QuilletGetTabletModel();
    if (model.find("LCD") != std::string::npos) {
        Trace("QuilletRefreshLCD - for supported model = " + model);
        pad_.CallShorts(padid::kLcdRefresh, {0, 0, 0, layout_.SPLCDWIDTH, layout_.SPLCDHEIGHT});
    } else {
        Trace("QuilletRefreshLCD - skipped refresh for unsupported model = " + model);
    }
}

void PadCapture::QuilletUnload() {
    Trace("QuilletUnload");
    if (detection_.QuilletGetTabletConnected()) {
        Trace("  >>QuilletUnload Calling QuilletRefreshLCD");
        Skip([&] { QuilletRefreshLCD(); });
        Skip([&] { pad_.Call(padid::kClearTablet); });
        Trace("  >>QuilletUnload set tabletstate = 0");
        Skip([&] { pad_.PutShort(padid::kTabletState, 0); });
        std::string state;
        Skip([&] { state = N(pad_.GetShort(padid::kTabletState)); });
        Trace("  >>QuilletUnload get tabletstate = " + state);
    }
    detection_.PadStopped();
}

void PadCapture::QuilletRunSetup() {
    owner_.Ask("", kSetupNotice, orvo::msgbox::Buttons::Ok, orvo::msgbox::Icon::None);
    Trace("QuilletRunSetup - RaiseEvent onrequestclose");
    owner_.RaiseRequestClose();
    // Started and left running; nobody waits for it but a reaper thread.
    orvo::process::StartOptions options;
    options.argv = {orvo::paths::MapWindowsPath(owner_.InstallPath() + "\\quillet.exe")};
    const orvo::process::StartResult started = orvo::process::Start(options);
    if (started.ok()) std::thread([pid = started.pid] { orvo::process::Wait(pid, -1); }).detach();
}

// ---- events ----

void PadCapture::PadEvent(orvo::com::DispId id) {
    // The pad calls in; no failure goes back into it.
    try {
        if (id == padid::kEventPadNotify) PadNotify();
        if (id == padid::kEventPenDown) PenDown();
    } catch (const ControlError&) {
    }
}

void PadCapture::PenDown() {
    Trace("Quillet1_PenDown");
    pad_.CallShorts(padid::kCapture, {3});
    if (pad_.CallShorts(padid::kHotSpotTest, {kKeyAccept}).i2() > 0) {
        icon2_.visible = false;
        icon3_.visible = false;
        texts_->QuilletSave();
        Trace("  >>Quillet1_PenDown Calling QuilletRefreshLCD");
        QuilletRefreshLCD();
    } else if (pad_.CallShorts(padid::kHotSpotTest, {kKeyCancel}).i2() > 0) {
        icon2_.visible = false;
        icon3_.visible = false;
        QuilletResetControl();
    }
}

void PadCapture::PadNotify() {
    if (owner_.ControlDisabled()) return;
    iconBlink_ = !iconBlink_;
    if (!iconBlink_) {
        icon_.visible = icon2_.visible = icon3_.visible = false;
    } else if (!detection_.QuilletGetTabletConnected()) {
        icon3_.visible = true;
    } else if (pad_.GetShort(padid::kTabletState) == 1) {
        icon2_.visible = icon3_.visible = true;
        icon_.visible = false;
    } else if (texts_->SignaturePresent()) {
        icon3_.visible = true;
    } else {
        icon_.visible = true;
    }
    focus_ = FocusTarget::Focus;
    owner_.Repaint();
}

void PadCapture::IconMouseDown(int button) {
    Trace("picQuilletIcon_MouseDown - (tablet icon)");
    if (button == 2 && pad_.GetShort(padid::kTabletState) == 0) {
        menuRequested_ = true;
        return;
    }
    icon_.visible = false;
    iconBlink_ = false;
    owner_.Repaint();
    owner_.YieldToEvents();
    detection_.QuilletInit();
    if (button == 1 && detection_.QuilletGetTabletConnected()) {
        if (pad_.GetShort(padid::kTabletState) == 1) {
            texts_->QuilletSave();
            Trace("  >>picQuilletIcon_MouseDown (tablet icon) Calling QuilletRefreshLCD");
            QuilletRefreshLCD();
        } else if (!texts_->SignaturePresent()) {
            QuilletResetControl();
            QuilletCaptureSignature();
        }
    }
}

void PadCapture::IconDblClick() {
    Trace("picQuilletIcon_DblClick - (tablet icon)");
    if (texts_->SignaturePresent() && AskClear()) texts_->ClearSignature();
}

void PadCapture::AcceptIconClick() {
    Trace("picQuilletIcon2_Click - (check icon)");
    texts_->QuilletSave();
    Trace("  >>picQuilletIcon2_Click Calling QuilletRefreshLCD");
    QuilletRefreshLCD();
    focus_ = FocusTarget::Focus;
    iconBlink_ = false;
    icon2_.visible = icon3_.visible = false;
}

void PadCapture::CancelIconClick() {
    Trace("picQuilletIcon3_Click - (x/clear icon)");
    if (pad_.GetShort(padid::kTabletState) != 0) {
        QuilletResetControl();
    } else if (AskClear()) {
        texts_->ClearSignature();
    }
    focus_ = FocusTarget::Focus;
    iconBlink_ = false;
    icon2_.visible = icon3_.visible = false;
}

bool PadCapture::TakeMenuRequest() {
    const bool requested = menuRequested_;
    menuRequested_ = false;
    return requested;
}

}  // namespace plenvo
