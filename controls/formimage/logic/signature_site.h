// The signature area on a container's site: the site's mouse goes to the
// pad icons, the saved signature picture and the ink surface, and the area
// is drawn on the site's canvas. What the control has to do in answer
// (repaint, show the signature menu) comes back to it.
#pragma once

#include "controls/formimage/logic/signature_engine.h"
#include "platform/com/canvas.h"
#include "platform/com/site.h"

namespace plenvo {

class SignatureSite {
public:
    SignatureSite(SignatureEngine& engine, SignatureOwner& owner) : engine_(engine), owner_(owner) {}

    struct Answer {
        bool taken = false;   // the event was the signature area's
        bool repaint = false;
        bool menu = false;    // the signature menu, where the event happened
    };
    // `pageShown`: the page image covers the area; the ink surface, shown
    // or not, still takes the mouse over it.
    Answer Mouse(const orvo::com::MouseEvent& event, bool pageShown);
    void Draw(orvo::com::Canvas& canvas) const;

private:
    Answer IconsAndPicture(const orvo::com::MouseEvent& event);
    Answer Ink(const orvo::com::MouseEvent& event);

    SignatureEngine& engine_;
    SignatureOwner& owner_;
    bool inkHover_ = false;       // the pointer is over the ink surface
    bool pressedBeside_ = false;  // a button went down beside the ink surface
    int pressedIcon_ = 0;         // the accept (2) or cancel (3) icon under a press
};

}  // namespace plenvo
