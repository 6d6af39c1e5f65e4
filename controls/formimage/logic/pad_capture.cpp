// What capture with the pad shows: the LCD layout, the icons and their
// places, and the pad's setup program.
#include <thread>

#include "controls/formimage/logic/pad_capture.h"

#include "controls/formimage/logic/twips.h"
#include "platform/com/member_table.h"
#include "platform/helpers/paths.h"
#include "platform/winapi/process.h"

namespace plenvo {

namespace {

const char kSetupNotice[] =
    "Please close Velmora before completing this installation.  If you experience an error while installing, please "
    "close ALL applications and re-run the setup from the icon in your Start Menu.";

}  // namespace

PadCapture::PadCapture() {
    icon_.toolTip = "Wexmoor Digital Signature: Click here to sign using the tablet...";
    icon2_.toolTip = "Accept Signature";
    icon3_.toolTip = "Cancel Signature";
}

// The start and cancel icons share one place at the right edge, and the accept icon sits one icon
// width and two pixels further left. With 240-twip icons and a right edge of 6000, the first and
// third icons get left 5760, and the second gets 5520 less two pixels in twips.
void PadCapture::PlaceIcons(int32_t right, int32_t top) {
    const int32_t w = icon_.width;
    icon_.left = right - w;
    icon2_.left = right - 2 * w - 2 * kTwipsPerPixel;
    icon3_.left = right - w;
    icon_.top = top;
    icon3_.top = top;
    icon2_.top = icon_.top;
}

// Only this call updates IconsShown.
void PadCapture::ShowAll(bool visible) {
    ShowIcons(visible, visible, visible);
    iconsShown_ = visible;
}

void PadCapture::ShowIcons(bool start, bool accept, bool cancel) {
    icon_.visible = start;
    icon2_.visible = accept;
    icon3_.visible = cancel;
}

// Binds each name to a layout_ member, so the page reads and writes the stored layout directly.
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

void QuilletRunSetup(SignatureOwner& owner) {
    // The notice is shown first, then the page is asked to close, and only then is the setup
    // program started.
    owner.Ask("", kSetupNotice, orvo::msgbox::Buttons::Ok, orvo::msgbox::Icon::None);
    owner.Trace("QuilletRunSetup - RaiseEvent onrequestclose");
    owner.RaiseRequestClose();
    // Started and left running; nobody waits for it but a reaper thread.
    orvo::process::StartOptions options;
    options.argv = {orvo::paths::MapWindowsPath(owner.InstallPath() + "\\quillet.exe")};
    const orvo::process::StartResult started = orvo::process::Start(options);
    // The program is not waited for here; a detached thread waits on its process id so that its
    // exit is collected. If it fails to start, nothing more is done.
    if (started.ok()) std::thread([pid = started.pid] { orvo::process::Wait(pid, -1); }).detach();
}

}  // namespace plenvo
