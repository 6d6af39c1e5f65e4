// The signature on the pad: the pad's start and set-up, capture with its
// retries, the LCD refresh and shutdown, and the events of the pad and of
// the icons that lead from a request to a saved or cleared signature.
#include "controls/formimage/logic/signature_engine.h"
#include "controls/formimage/logic/twips.h"
#include "platform/com/container_loop.h"

namespace plenvo {

namespace {

// The hot spots are keyed by the character codes of 'C' and 'A'; PenDown tests the same codes.
constexpr int kKeyCancel = 'C';
constexpr int kKeyAccept = 'A';
// Both hot spots share this width, which is also written into the trace lines.
constexpr int kHotSpotWidth = 80;

const char kCaptureError[] =
    "QuilletCaptureSignature Error - cannot set tablet mode!  You will not be able to capture a signature.  Please "
    "confirm that your Wexmoor Signature Capture Device is attached and working properly.  If the problem persists, "
    "please contact Orvo support.";
const char kSignWithPadTip[] = "Wexmoor Digital Signature: Please sign using the signature pad and click here to accept...";

const char kClearQuestion[] = "Are you sure you wish to clear the signature?";

// Short helper that turns a number into text for the trace lines.
std::string N(int value) { return std::to_string(value); }

}  // namespace

// Only a Yes answer counts as consent.
bool SignatureEngine::AskClear() {
    return owner_.Ask("CLEAR", kClearQuestion, orvo::msgbox::Buttons::YesNo, orvo::msgbox::Icon::None) ==
           orvo::msgbox::Answer::Yes;
}

// A started pad has no signature present yet; the capture sets it up.
void SignatureEngine::QuilletInit() {
    // When detection gives no layout, nothing changes: the present flag, the layout and the pad
    // set-up all keep their old state.
    const std::optional<PadLayout> layout = detection_.QuilletInit(pad_, owner_.SizeTwips());
    if (!layout) return;
    signaturePresent_ = false;
    capture_.SetLayout(*layout);
    QuilletInitControl();
}

// One line of the pad's properties as it reads them back.
std::string SignatureEngine::PropertyLine(const std::string& prefix, bool full) {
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

// Both hot spots share one top, width and height; they differ only in their left edge.
void SignatureEngine::AddHotSpots() {
    const PadLayout& l = capture_.Layout();
    pad_.CallShorts(padid::kKeyPadAddHotSpot,
                    {kKeyCancel, 1, l.SPLEFT_CANCEL, l.SPTOP_CANCELACCEPT, kHotSpotWidth, l.SPLCD_BUTTON_HEIGHT});
    pad_.CallShorts(padid::kKeyPadAddHotSpot,
                    {kKeyAccept, 1, l.SPLEFT_ACCEPT, l.SPTOP_CANCELACCEPT, kHotSpotWidth, l.SPLCD_BUTTON_HEIGHT});
}

// Every pad call is wrapped in Skip, so a property the pad refuses does not stop the rest. The
// image size is passed in pixels, taken from the twips size. Whatever the connection, the pad ends
// up shown and the start icon hidden.
void SignatureEngine::QuilletInitControl() {
    Trace("QuilletInitControl");
    const PadLayout& l = capture_.Layout();
    Skip([&] { pad_.CallShorts(padid::kSetPadOption, {1}); });
    Skip([&] { pad_.PutLong(padid::kImageWidth, pad_.width / kTwipsPerPixel); });
    Skip([&] { pad_.PutLong(padid::kImageHeight, pad_.height / kTwipsPerPixel); });
    Skip([&] { pad_.PutShort(padid::kSigCompressionMode, l.SPCOMPRESSION_MODE); });
    Skip([&] { pad_.CallShorts(padid::kSetSigWindow, {1, 0, l.SPTOP_SIGNAREA, l.SPLCDWIDTH, l.SPSIGNAREA_HEIGHT}); });
    Skip([&] { pad_.PutShort(padid::kJustifyX, 100); });
    Skip([&] { pad_.PutShort(padid::kJustifyY, 100); });
    Skip([&] { pad_.PutShort(padid::kJustifyMode, l.SPJUSTIFYMODE); });
    if (Connected()) {
        Trace("  >>QuilletInitControl TABLET CONNECTED!");
        Skip([&] { pad_.PutShort(padid::kDisplayMode, 3); });
        Skip([&] { pad_.Call(padid::kClearTablet); });
        Trace("  >>QuilletInitControl .ClearTablet");
        Trace("  >>QuilletInitControl Calling QuilletRefreshLCD");
        Skip([&] { QuilletRefreshLCD(); });
        // Capture mode 3 is set only after the LCD refresh.
        Skip([&] { pad_.CallShorts(padid::kCapture, {3}); });
        // When the layout writes an LCD image, the hot spots and both windows are set after the
        // capture starts, and justification is set again after that.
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
    capture_.ShowPad(true);
    capture_.ShowStartIcon(false);
    Trace(PropertyLine("  >>QuilletInitControl Properties:", true));
}

// No step here is wrapped in Skip, so a failing pad call ends the reset and the ControlError
// reaches the caller. The tablet state is set to 0 before the LCD is refreshed.
void SignatureEngine::QuilletResetControl() {
    Trace("QuilletResetControl");
    pad_.Call(padid::kClearTablet);
    Trace("  >>QuilletResetControl called ClearTablet");
    if (Connected()) {
        Trace("  >>QuilletResetControl Tablet Connected!");
        Trace("  >>QuilletResetControl set tabletstate = 0");
        pad_.PutShort(padid::kTabletState, 0);
        Trace("  >>QuilletResetControl get tabletstate = " + N(pad_.GetShort(padid::kTabletState)));
        Trace("  >>QuilletResetControl Calling QuilletRefreshLCD");
        QuilletRefreshLCD();
        if (capture_.Layout().SPWRITE_LCDIMAGE == 1) {
            Trace("  >>QuilletResetControl LCD Functions...");
            AddHotSpots();
            const PadLayout& l = capture_.Layout();
            pad_.CallShorts(padid::kLCDSetWindow, {0, l.SPTOP_SIGNAREA, l.SPLCDWIDTH, l.SPSIGNAREA_HEIGHT});
        }
    }
    capture_.ShowPad(true);
    capture_.ShowStartIcon(false);
}

// With a manual loop the clock moves 1000 ms at once. Otherwise the wait runs the full second,
// because its condition is never true. The owner's pending events run afterwards either way.
void SignatureEngine::WaitOneSecond() {
    // The container's clock: its loop runs pending work and timers meanwhile.
    orvo::com::EventLoop& loop = orvo::com::ContainerLoop();
    if (loop.manual())
        loop.Advance(1000);
    else
        loop.WaitFor([] { return false; }, 1000);
    owner_.YieldToEvents();
}

bool SignatureEngine::QuilletCaptureSignature() {
    Trace("QuilletCaptureSignature");
    Trace(PropertyLine("  >>QuilletCaptureSignature Properties:", false));
    // With no tablet connected, capture counts as successful and the tablet state is not touched.
    if (!Connected()) return true;
    Trace("  >>QuilletCaptureSignature set tabletstate = 1");
    // Each try writes state 1 and reads it back, waiting one second after a failed try. That gives
    // up to 10 tries and about 10 seconds before giving up.
    for (int tries = 0; tries < 10;) {
        pad_.PutShort(padid::kTabletState, 1);
        if (pad_.GetShort(padid::kTabletState) == 1) break;
        Trace("  >>QuilletCaptureSignature set tabletstate = 1 (retry)");
        WaitOneSecond();
        ++tries;
    }
    // The state is read again after the loop, so the decision rests on the pad's answer and not on
    // the try count.
    const int16_t state = pad_.GetShort(padid::kTabletState);
    // When the pad never reaches state 1, the person is told, the signature is cleared, and false
    // is returned.
    if (state != 1) {
        owner_.Ask("", kCaptureError, orvo::msgbox::Buttons::Ok, orvo::msgbox::Icon::None);
        ClearSignature();
        return false;
    }
    Trace("  >>QuilletCaptureSignature get tabletstate = " + N(state));
    const PadLayout& l = capture_.Layout();
    if (l.SPWRITE_LCDIMAGE == 1) {
        Trace("  >>QuilletCaptureSignature - writing bitmap to tablet LCD");
        // The LCD background picture (picBack) is the pad's own; its handle is 1.
        pad_.Call(padid::kLcdBitmap,
                  {orvo::com::Variant::I2(0), orvo::com::Variant::I2(2), orvo::com::Variant::I2(0),
                   orvo::com::Variant::I2(0), orvo::com::Variant::I2(l.SPLCDWIDTH),
                   orvo::com::Variant::I2(l.SPLCDHEIGHT), orvo::com::Variant::I4(kLcdBackgroundHandle)});
    }
    // Accept, cancel and the tip are shown only once the pad is capturing.
    capture_.ShowAcceptAndCancel(true);
    capture_.SetStartTip(kSignWithPadTip);
    return true;
}

void SignatureEngine::QuilletRefreshLCD() {
    const std::string model = detection_.QuilletGetTabletModel(pad_);
    // Only model names that contain "LCD" get the refresh; any other model is only traced.
    if (model.find("LCD") != std::string::npos) {
        Trace("QuilletRefreshLCD - for supported model = " + model);
        const PadLayout& l = capture_.Layout();
        pad_.CallShorts(padid::kLcdRefresh, {0, 0, 0, l.SPLCDWIDTH, l.SPLCDHEIGHT});
    } else {
        Trace("QuilletRefreshLCD - skipped refresh for unsupported model = " + model);
    }
}

// Each pad call is skipped on failure, so detection is always marked stopped at the end.
void SignatureEngine::QuilletUnload() {
    Trace("QuilletUnload");
    if (Connected()) {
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

// ---- events ----

void SignatureEngine::PadEvent(orvo::com::DispId id) {
    // The pad calls in; no failure goes back into it.
    try {
        // The two ids are checked separately, and any ControlError either raises ends in the catch
        // below.
        if (id == padid::kEventPadNotify) PadNotify();
        if (id == padid::kEventPenDown) PenDown();
    } catch (const ControlError&) {
    }
}

// Capture is issued again, then the accept spot is tested before cancel. A result above 0 means
// the pen landed in that hot spot; a pen outside both does nothing more.
void SignatureEngine::PenDown() {
    Trace("Quillet1_PenDown");
    pad_.CallShorts(padid::kCapture, {3});
    if (pad_.CallShorts(padid::kHotSpotTest, {kKeyAccept}).i2() > 0) {
        capture_.ShowAcceptAndCancel(false);
        QuilletSave();
        Trace("  >>Quillet1_PenDown Calling QuilletRefreshLCD");
        QuilletRefreshLCD();
    } else if (pad_.CallShorts(padid::kHotSpotTest, {kKeyCancel}).i2() > 0) {
        capture_.ShowAcceptAndCancel(false);
        QuilletResetControl();
    }
}

// A disabled control ignores the notice. Otherwise the first matching case wins: blinking off
// hides all icons; no connection shows cancel; a capturing pad shows accept and cancel; a present
// signature shows cancel; anything else shows start.
void SignatureEngine::PadNotify() {
    if (owner_.ControlDisabled()) return;
    if (!capture_.Blink()) {
        capture_.ShowIcons(false, false, false);
    } else if (!Connected()) {
        capture_.ShowCancelIcon();
    } else if (pad_.GetShort(padid::kTabletState) == 1) {
        capture_.ShowAcceptAndCancel(true);
        capture_.ShowStartIcon(false);
    } else if (signaturePresent_) {
        capture_.ShowCancelIcon();
    } else {
        capture_.ShowStartIcon(true);
    }
    capture_.SetFocus(FocusTarget::Focus);
    owner_.Repaint();
}

void SignatureEngine::IconMouseDown(int button) {
    Trace("picQuilletIcon_MouseDown - (tablet icon)");
    // A right press while the tablet is idle only asks for the menu; any other press goes on to
    // restart the pad.
    if (button == 2 && pad_.GetShort(padid::kTabletState) == 0) {
        menuRequested_ = true;
        return;
    }
    capture_.ShowStartIcon(false);
    capture_.StopBlinking();
    owner_.Repaint();
    owner_.YieldToEvents();
    // Every press that reaches here starts the pad again before the capture state is read.
    QuilletInit();
    // A left press on a connected pad saves while it is capturing, or starts a new capture when it
    // is idle with no signature. An idle pad that already holds a signature gets nothing more.
    if (button == 1 && Connected()) {
        if (pad_.GetShort(padid::kTabletState) == 1) {
            QuilletSave();
            Trace("  >>picQuilletIcon_MouseDown (tablet icon) Calling QuilletRefreshLCD");
            QuilletRefreshLCD();
        } else if (!signaturePresent_) {
            QuilletResetControl();
            QuilletCaptureSignature();
        }
    }
}

void SignatureEngine::IconDblClick() {
    Trace("picQuilletIcon_DblClick - (tablet icon)");
    // The question is asked only when a pad signature is present.
    if (signaturePresent_ && AskClear()) ClearSignature();
}

void SignatureEngine::AcceptIconClick() {
    Trace("picQuilletIcon2_Click - (check icon)");
    QuilletSave();
    Trace("  >>picQuilletIcon2_Click Calling QuilletRefreshLCD");
    QuilletRefreshLCD();
    capture_.SetFocus(FocusTarget::Focus);
    capture_.StopBlinking();
    capture_.ShowAcceptAndCancel(false);
}

void SignatureEngine::CancelIconClick() {
    Trace("picQuilletIcon3_Click - (x/clear icon)");
    // A capturing pad (state not 0) is reset without asking; an idle one asks before clearing.
    if (pad_.GetShort(padid::kTabletState) != 0) {
        QuilletResetControl();
    } else if (AskClear()) {
        ClearSignature();
    }
    capture_.SetFocus(FocusTarget::Focus);
    capture_.StopBlinking();
    capture_.ShowAcceptAndCancel(false);
}

}  // namespace plenvo
