// The entry points of the control's shared object, and its file version.
#include "controls/signing/nimbrex_module.h"
#include "platform/com/file_version.h"

ORVO_COM_SERVER_MODULE(nimbrex::NimbrexApp)

ORVO_FILE_VERSION(2, 2, 8, 0)
