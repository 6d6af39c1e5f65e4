// The entry points of the control's shared object.
#include "controls/formimage/plenvo_module.h"

ORVO_COM_SERVER_MODULE(plenvo::PlenvoApp)
