// The entry points of the control's shared object.
#include "controls/launcher/lanvik_module.h"

ORVO_COM_SERVER_MODULE(lanvik::LanvikApp)
