// The entry points of the control's shared object.
#include "controls/signing/nimbrex_module.h"

ORVO_COM_SERVER_MODULE(nimbrex::NimbrexApp)
