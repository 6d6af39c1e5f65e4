// Capture with the pad: the LCD layout, the icons and their blinking, the
// touch buttons, the pen and icon events, LCD refresh, shutdown and the
// pad's setup program.
#include <thread>

#include "controls/formimage/plenvo_ctrl.h"
#include "controls/formimage/signature_area.h"
#include "platform/com/container_loop.h"
#include "platform/paths.h"
#include "platform/process.h"

namespace plenvo {

namespace {

// Key codes registered for the two LCD hot spots. PenDown asks the pad with the same codes which
// button the pen hit, and the trace shows them as Asc("C") and Asc("A").
constexpr int kKeyCancel = 'C';
constexpr int kKeyAccept = 'A';
// Width passed for each hot spot, next to the layout's left and top positions and its button
// height.
constexpr int kHotSpotWidth = 80;

// Shown when the tablet state still does not read back as 1 after all retries in
// QuilletCaptureSignature.
const char kCaptureError[] =
    "QuilletCaptureSignature Error - cannot set tablet mode!  You will not be able to capture a signature.  Please "
    "confirm that your Wexmoor Signature Capture Device is attached and working properly.  If the problem persists, "
    "please contact Orvo support.";
// Shown by QuilletRunSetup before it asks the page to close and starts the setup program.
const char kSetupNotice[] =
    "Please close Velmora before completing this installation.  If you experience an error while installing, please "
    "close ALL applications and re-run the setup from the icon in your Start Menu.";
// Tooltip put on the pad icon once capture has started.
const char kSignWithPadTip[] = "Wexmoor Digital Signature: Please sign using the signature pad and click here to accept...";

// Decimal text of a number, used for trace lines and the property line.
std::string N(int value) { return std::to_string(value); }

}  // namespace

// One line of the pad's properties as it reads them back.
std::string SignatureArea::PropertyLine(const std::string& prefix, bool full) {
    std::string line = prefix;
    // Each property is read on its own; a read that throws PadCallError leaves its value empty but
    // still names it, e.g. prefix + " .SigCompressionMode=2 .DisplayMode=" when only the second
    // read fails. The full form adds the three justify properties.
    auto add = [&](const char* name, orvo::com::DispId id) {
        std::string value;
        try {
            value = N(pad_.GetShort(id));
        } catch (const PadCallError&) {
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

void SignatureArea::AddHotSpots() {
    const PadLayout& l = c_.pad_;
    // Cancel and accept share one top, width and height and differ only in key and left position.
    // QuilletResetControl uses this; QuilletInitControl repeats the calls inline so it can trace
    // each one.
    pad_.CallShorts(padid::kKeyPadAddHotSpot,
                    {kKeyCancel, 1, l.SPLEFT_CANCEL, l.SPTOP_CANCELACCEPT, kHotSpotWidth, l.SPLCD_BUTTON_HEIGHT});
    pad_.CallShorts(padid::kKeyPadAddHotSpot,
                    {kKeyAccept, 1, l.SPLEFT_ACCEPT, l.SPTOP_CANCELACCEPT, kHotSpotWidth, l.SPLCD_BUTTON_HEIGHT});
}

void SignatureArea::QuilletInitControl() {
    Trace("QuilletInitControl");
    const PadLayout& l = c_.pad_;
    // These settings go to the pad before the connection check, so they are sent even when no
    // tablet answers.
    Skip([&] { pad_.CallShorts(padid::kPadSetting149, {1}); });
    Skip([&] { pad_.PutLong(padid::kImageWidth, pad_.width / kTwipsPerPixelX); });
    Skip([&] { pad_.PutLong(padid::kImageHeight, pad_.height / kTwipsPerPixelY); });
    Skip([&] { pad_.PutShort(padid::kSigCompressionMode, l.SPCOMPRESSION_MODE); });
    Skip([&] { pad_.CallShorts(padid::kSetSigWindow, {1, 0, l.SPTOP_SIGNAREA, l.SPLCDWIDTH, l.SPSIGNAREA_HEIGHT}); });
    Skip([&] { pad_.PutShort(padid::kJustifyX, 100); });
    Skip([&] { pad_.PutShort(padid::kJustifyY, 100); });
    Skip([&] { pad_.PutShort(padid::kJustifyMode, l.SPJUSTIFYMODE); });
    // The LCD steps below run only with a connected tablet, and the hot spots and windows only
    // when SPWRITE_LCDIMAGE is 1.
    if (QuilletGetTabletConnected()) {
        Trace("  >>QuilletInitControl TABLET CONNECTED!");
        Skip([&] { pad_.PutShort(padid::kDisplayMode, 3); });
        Skip([&] { pad_.Call(padid::kClearTablet); });
        Trace("  >>QuilletInitControl .ClearTablet");
        Trace("  >>QuilletInitControl Calling QuilletRefreshLCD");
        // The LCD is refreshed after ClearTablet and before capture mode is set.
        Skip([&] { QuilletRefreshLCD(); });
        Skip([&] { pad_.CallShorts(padid::kCaptureMode, {3}); });
        if (l.SPWRITE_LCDIMAGE == 1) {
            // The trace tails are built once and shared by the two hot-spot lines and the two
            // window lines; they only echo the numbers passed.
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
    // Connected or not, the pad is marked visible and the pad icon hidden.
    c_.children_.padVisible = true;
    icon_.visible = false;
    Trace(PropertyLine("  >>QuilletInitControl Properties:", true));
}

void SignatureArea::QuilletResetControl() {
    Trace("QuilletResetControl");
    // None of these pad calls is wrapped in Skip, so a PadCallError ends the reset at that step
    // and passes to the caller.
    pad_.Call(padid::kClearTablet);
    Trace("  >>QuilletResetControl called ClearTablet");
    if (QuilletGetTabletConnected()) {
        Trace("  >>QuilletResetControl Tablet Connected!");
        Trace("  >>QuilletResetControl set tabletstate = 0");
        // State 0 ends capture; it is read back only for the trace.
        pad_.PutShort(padid::kTabletState, 0);
        Trace("  >>QuilletResetControl get tabletstate = " + N(pad_.GetShort(padid::kTabletState)));
        Trace("  >>QuilletResetControl Calling QuilletRefreshLCD");
        QuilletRefreshLCD();
        // The hot spots and LCD window are set again after the refresh, and only when the layout
        // writes the LCD image.
        if (c_.pad_.SPWRITE_LCDIMAGE == 1) {
            Trace("  >>QuilletResetControl LCD Functions...");
            AddHotSpots();
            const PadLayout& l = c_.pad_;
            pad_.CallShorts(padid::kLCDSetWindow, {0, l.SPTOP_SIGNAREA, l.SPLCDWIDTH, l.SPSIGNAREA_HEIGHT});
        }
    }
    c_.children_.padVisible = true;
    icon_.visible = false;
}

void SignatureArea::WaitOneSecond() {
    // The container's clock: its loop runs pending work and timers meanwhile.
    orvo::com::EventLoop& loop = orvo::com::ContainerLoop();
    // A manual loop's clock jumps a second at once. Otherwise the wait lasts the full second,
    // because the predicate never turns true, and pending work runs during it.
    if (loop.manual())
        loop.Advance(1000);
    else
        loop.WaitFor([] { return false; }, 1000);
    // The host then runs its own events before the caller retries.
    c_.host_->YieldToEvents();
}

bool SignatureArea::QuilletCaptureSignature() {
    Trace("QuilletCaptureSignature");
    Trace(PropertyLine("  >>QuilletCaptureSignature Properties:", false));
    // With no tablet connected it reports success without touching the tablet state.
    if (!QuilletGetTabletConnected()) return true;
    Trace("  >>QuilletCaptureSignature set tabletstate = 1");
    // Up to ten writes of state 1, each read back, with a one-second wait after each failure. E.g.
    // a pad that takes the third write costs two waits, about two seconds, and ten failures cost
    // ten.
    for (int tries = 0; tries < 10;) {
        pad_.PutShort(padid::kTabletState, 1);
        if (pad_.GetShort(padid::kTabletState) == 1) break;
        Trace("  >>QuilletCaptureSignature set tabletstate = 1 (retry)");
        WaitOneSecond();
        ++tries;
    }
    // Read again because the loop also ends after ten failures without breaking.
    const int16_t state = pad_.GetShort(padid::kTabletState);
    // On failure it shows the error box, clears any signature and returns false.
    if (state != 1) {
        c_.host_->MessageBox(kDefaultCaption, kCaptureError, orvo::msgbox::Buttons::Ok, orvo::msgbox::Icon::None);
        ClearSignature();
        return false;
    }
    Trace("  >>QuilletCaptureSignature get tabletstate = " + N(state));
    if (c_.pad_.SPWRITE_LCDIMAGE == 1) {
        Trace("  >>QuilletCaptureSignature - writing bitmap to tablet LCD");
        // The LCD background picture (picBack) is the pad's own; its handle is 1.
        pad_.Call(padid::kLCDWriteBitmap,
                  {orvo::com::Variant::I2(0), orvo::com::Variant::I2(2), orvo::com::Variant::I2(0),
                   orvo::com::Variant::I2(0), orvo::com::Variant::I2(c_.pad_.SPLCDWIDTH),
                   orvo::com::Variant::I2(c_.pad_.SPLCDHEIGHT), orvo::com::Variant::I4(kLcdBackgroundHandle)});
    }
    // The accept and cancel icons appear, and the pad icon's tooltip asks for signing on the pad.
    icon2_.visible = true;
    icon3_.visible = true;
    icon_.toolTip = kSignWithPadTip;
    return true;
}

void SignatureArea::QuilletRefreshLCD() {
    const std::string model = QuilletGetTabletModel();
    // Only models whose name contains "LCD" are refreshed, over the whole screen from 0,0 to
    // SPLCDWIDTH by SPLCDHEIGHT; other models are only traced.
    if (model.find("LCD") != std::string::npos) {
        Trace("QuilletRefreshLCD - for supported model = " + model);
        pad_.CallShorts(padid::kLCDRefresh, {0, 0, 0, c_.pad_.SPLCDWIDTH, c_.pad_.SPLCDHEIGHT});
    } else {
        Trace("QuilletRefreshLCD - skipped refresh for unsupported model = " + model);
    }
}

void SignatureArea::QuilletUnload() {
    Trace("QuilletUnload");
    // Pad steps run only for a connected tablet, but padStarted_ is cleared in every case.
    if (QuilletGetTabletConnected()) {
        Trace("  >>QuilletUnload Calling QuilletRefreshLCD");
        Skip([&] { QuilletRefreshLCD(); });
        Skip([&] { pad_.Call(padid::kClearTablet); });
        Trace("  >>QuilletUnload set tabletstate = 0");
        Skip([&] { pad_.PutShort(padid::kTabletState, 0); });
        std::string state;
        Skip([&] { state = N(pad_.GetShort(padid::kTabletState)); });
        Trace("  >>QuilletUnload get tabletstate = " + state);
    }
    padStarted_ = false;
}

void SignatureArea::QuilletRunSetup() {
    // Order matters: the notice first, then the close request to the page, then the setup program.
    // Nothing reports a failed start.
    c_.host_->MessageBox(kDefaultCaption, kSetupNotice, orvo::msgbox::Buttons::Ok, orvo::msgbox::Icon::None);
    Trace("QuilletRunSetup - RaiseEvent onrequestclose");
    Fire(kEventRequestClose);
    // Started and left running; nobody waits for it but a reaper thread.
    orvo::process::StartOptions options;
    options.argv = {orvo::paths::MapWindowsPath(c_.installPath_ + "\\quillet.exe")};
    const orvo::process::StartResult started = orvo::process::Start(options);
    // The detached thread captures only the pid, not the control, so it may outlive the control
    // while it waits with -1.
    if (started.ok()) std::thread([pid = started.pid] { orvo::process::Wait(pid, -1); }).detach();
}

// Only stores the four texts; nothing here sends them to the pad.
void SignatureArea::QuilletSetAnnotation(const std::string& action, const std::string& name,
                                         const std::string& date, const std::string& id) {
    annotationAction_ = action;
    annotationName_ = name;
    annotationDate_ = date;
    annotationId_ = id;
}

// ---- events ----

void SignatureArea::PadEvent(orvo::com::DispId id) {
    // The pad calls in; no failure goes back into it.
    try {
        if (id == padid::kEventNotify) PadNotify();
        if (id == padid::kEventPenDown) PenDown();
    } catch (const PadCallError&) {
    }
}

void SignatureArea::PenDown() {
    Trace("Quillet1_PenDown");
    // Capture mode 3 is set again on every pen down. Accept is asked before cancel, so a pen that
    // hits both counts as accept; a result above 0 is taken as a hit.
    pad_.CallShorts(padid::kCaptureMode, {3});
    // Accept saves and refreshes the LCD; cancel restarts capture through QuilletResetControl
    // without asking.
    if (pad_.CallShorts(padid::kKeyPadQueryHotSpot, {kKeyAccept}).i2() > 0) {
        icon2_.visible = false;
        icon3_.visible = false;
        QuilletSave();
        Trace("  >>Quillet1_PenDown Calling QuilletRefreshLCD");
        QuilletRefreshLCD();
    } else if (pad_.CallShorts(padid::kKeyPadQueryHotSpot, {kKeyCancel}).i2() > 0) {
        icon2_.visible = false;
        icon3_.visible = false;
        QuilletResetControl();
    }
}

void SignatureArea::PadNotify() {
    if (c_.controlDisabled_) return;
    // Each notify flips iconBlink_, so icons show on every second call and all three are hidden in
    // between. In the shown phase the first matching case wins: no tablet shows the cancel icon,
    // state 1 shows accept and cancel, a stored signature shows cancel, otherwise the pad icon.
    iconBlink_ = !iconBlink_;
    if (!iconBlink_) {
        icon_.visible = icon2_.visible = icon3_.visible = false;
    } else if (!QuilletGetTabletConnected()) {
        icon3_.visible = true;
    } else if (pad_.GetShort(padid::kTabletState) == 1) {
        icon2_.visible = icon3_.visible = true;
        icon_.visible = false;
    } else if (signaturePresent_) {
        icon3_.visible = true;
    } else {
        icon_.visible = true;
    }
    // Focus and a repaint follow every notify, in both phases.
    focus_ = FocusTarget::Focus;
    c_.host_->Repaint();
}

void SignatureArea::IconMouseDown(int button) {
    Trace("picQuilletIcon_MouseDown - (tablet icon)");
    // The right button (2) while the tablet is idle (state 0) only shows the pen width entry and
    // leaves a menu request for TakeMenuRequest.
    if (button == 2 && pad_.GetShort(padid::kTabletState) == 0) {
        penWidthEntryVisible_ = true;
        menuRequested_ = true;
        return;
    }
    // The icon is hidden and blinking stopped, then painted and events run, so the change shows
    // before QuilletInit.
    icon_.visible = false;
    iconBlink_ = false;
    c_.host_->Repaint();
    c_.host_->YieldToEvents();
    QuilletInit();
    // Left button with a connected tablet: while capturing it saves and refreshes the LCD, when
    // idle with no signature it starts a new capture, and with a signature it does nothing more.
    if (button == 1 && QuilletGetTabletConnected()) {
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

void SignatureArea::IconDblClick() {
    Trace("picQuilletIcon_DblClick - (tablet icon)");
    // Clears only when a signature is present and the user agrees.
    if (signaturePresent_ && AskClear()) ClearSignature();
}

void SignatureArea::AcceptIconClick() {
    Trace("picQuilletIcon2_Click - (check icon)");
    // Saves without checking the tablet state, then stops blinking and hides accept and cancel.
    QuilletSave();
    Trace("  >>picQuilletIcon2_Click Calling QuilletRefreshLCD");
    QuilletRefreshLCD();
    focus_ = FocusTarget::Focus;
    iconBlink_ = false;
    icon2_.visible = icon3_.visible = false;
}

void SignatureArea::CancelIconClick() {
    Trace("picQuilletIcon3_Click - (x/clear icon)");
    // While the tablet is not idle, cancel drops the strokes through a reset without asking; when
    // idle it asks before clearing the stored signature.
    if (pad_.GetShort(padid::kTabletState) != 0) {
        QuilletResetControl();
    } else if (AskClear()) {
        ClearSignature();
    }
    focus_ = FocusTarget::Focus;
    iconBlink_ = false;
    icon2_.visible = icon3_.visible = false;
}

bool SignatureArea::TakeMenuRequest() {
    // Read-and-clear, so one right click yields one menu.
    const bool requested = menuRequested_;
    menuRequested_ = false;
    return requested;
}

}  // namespace plenvo
