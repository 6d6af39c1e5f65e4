#include "controls/formimage/logic/signature_site.h"

#include "controls/formimage/logic/control_error.h"
#include "controls/formimage/logic/signature_drawing.h"
#include "controls/formimage/logic/twips.h"

namespace plenvo {

using orvo::com::MouseEvent;

namespace {

// 1 left, 2 right, 0 any other, as the ink surface and the icons number them.
int ButtonOf(const MouseEvent& event) {
    return event.button == orvo::com::kButtonLeft ? 1 : event.button == orvo::com::kButtonRight ? 2 : 0;
}

}  // namespace

SignatureSite::Answer SignatureSite::Mouse(const MouseEvent& event, bool pageShown) {
    Answer answer;
    if (!pageShown) {
        answer = IconsAndPicture(event);
        if (answer.taken) return answer;
    }
    const bool repaint = answer.repaint;
    answer = Ink(event);
    answer.repaint = answer.repaint || repaint;
    if (answer.taken || pageShown) return answer;
    // With the page hidden only the right button (the signature menu) is left.
    if (event.kind == MouseEvent::Kind::Down && event.button == orvo::com::kButtonRight) {
        answer.taken = true;
        answer.menu = engine_.Texts().Visible() || engine_.Ink().Visible();
    }
    return answer;
}

void SignatureSite::Draw(orvo::com::Canvas& canvas) const { DrawSignatureArea(canvas, engine_); }

// The site's mouse over the ink surface draws on it. A stroke begun there
// keeps the mouse until its release, as the surface's own window captures it.
SignatureSite::Answer SignatureSite::Ink(const MouseEvent& event) {
    Answer answer;
    if (!engine_.Ink().Visible()) {
        inkHover_ = false;
        return answer;
    }
    // A press beside the surface keeps the mouse until its release.
    if (pressedBeside_) {
        if (event.kind == MouseEvent::Kind::Up) pressedBeside_ = false;
        return answer;
    }
    const InkSurface& ink = engine_.Ink().Surface();
    const orvo::com::Rect rect = PixelRect(ink.left, ink.top, ink.width, ink.height);
    // Sized to the surface, the control sees the pointer leave it only by
    // the site's leave.
    const bool inside = event.kind != MouseEvent::Kind::Leave && rect.Contains(event.at);
    if (!inside && !ink.Drawing() && event.kind == MouseEvent::Kind::Down) pressedBeside_ = true;
    if (inside != inkHover_ && !ink.Drawing()) {
        inkHover_ = inside;
        if (inside)
            engine_.InkInput({InkMouse::Kind::Enter});
        else
            engine_.InkInput({InkMouse::Kind::Leave});
        answer.repaint = true;
    }
    if (!inside && !ink.Drawing()) return answer;
    const int x = event.at.x - rect.left;
    const int y = event.at.y - rect.top;
    const int button = ButtonOf(event);
    switch (event.kind) {
        case MouseEvent::Kind::Down:
            if (button == 0) return answer;
            engine_.InkInput({InkMouse::Kind::Down, button, x, y});
            if (button == 2) {
                engine_.TakeMenuRequest();
                answer.menu = true;
            }
            break;
        case MouseEvent::Kind::Move:
            engine_.InkInput({InkMouse::Kind::Move, 0, x, y});
            break;
        case MouseEvent::Kind::Up:
            if (button == 0) return answer;
            engine_.InkInput({InkMouse::Kind::Up, button, x, y});
            break;
        case MouseEvent::Kind::DoubleClick:
            engine_.InkInput({InkMouse::Kind::DoubleClick});
            break;
        default:
            return answer;
    }
    answer.taken = answer.repaint = true;
    return answer;
}

// The pad icons and the saved signature picture: their clicks go to the
// capture's and the signature's handlers. An icon handler's failure has no
// page to reach here; it goes to the trace.
SignatureSite::Answer SignatureSite::IconsAndPicture(const MouseEvent& event) {
    Answer answer;
    const bool padShown = engine_.Capture().PadShown();
    const bool pictureShown = engine_.Texts().Visible();
    if (!padShown && !engine_.Ink().Visible() && !pictureShown) return answer;
    const int32_t x = event.at.x * kTwipsPerPixel;
    const int32_t y = event.at.y * kTwipsPerPixel;
    const int icon = IconAt(engine_.Capture(), x, y);
    const bool onPicture = pictureShown && engine_.Texts().SignatureBox().Contains(x, y);
    // A release ends the press on an icon wherever it happens.
    const int pressed = pressedIcon_;
    if (event.kind == MouseEvent::Kind::Up) pressedIcon_ = 0;
    if (icon == 0 && pressed == 0 && !onPicture) return answer;
    const int button = ButtonOf(event);
    answer.taken = true;
    try {
        switch (event.kind) {
            case MouseEvent::Kind::Down:
                if (icon == 1 && button != 0) {
                    engine_.IconMouseDown(button);
                    answer.menu = engine_.TakeMenuRequest();
                } else if (icon != 0 && button == 1) {
                    pressedIcon_ = icon;
                } else if (icon == 0 && onPicture && button == 2) {
                    answer.menu = true;
                } else {
                    answer.taken = icon != 0;
                }
                break;
            case MouseEvent::Kind::Up:
                // A click: the press and the release on the same icon.
                if (pressed == 2 && icon == 2 && button == 1) engine_.AcceptIconClick();
                if (pressed == 3 && icon == 3 && button == 1) engine_.CancelIconClick();
                answer.taken = pressed != 0 || icon != 0;
                break;
            case MouseEvent::Kind::DoubleClick:
                if (button != 1) {
                    answer.taken = icon != 0;
                } else if (icon == 1) {
                    engine_.IconDblClick();
                } else if (icon == 0 && onPicture) {
                    engine_.SignatureDblClick();
                }
                break;
            default:
                answer.taken = icon != 0;
                break;
        }
    } catch (const ControlError& error) {
        owner_.Trace("  >>signature area event failed: " + std::to_string(error.number) + " " + error.description);
    }
    answer.repaint = true;
    return answer;
}

}  // namespace plenvo
