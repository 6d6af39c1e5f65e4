// Tests drive the signature as the pad, the icons and the ink surface
// would, and place its pieces where no container can.
#pragma once

#include "controls/formimage/plenvo_ctrl.h"

namespace plenvo::test {

struct SignatureAccess {
    static SignatureEngine& Engine(PlenvoCtrl& control) { return *control.area_; }
    static InkArea& Ink(PlenvoCtrl& control) { return control.area_->ink_; }
    static SignatureTexts& Texts(PlenvoCtrl& control) { return control.area_->texts_; }
};

inline SignatureEngine& Drive(PlenvoCtrl& control) { return SignatureAccess::Engine(control); }

}  // namespace plenvo::test
