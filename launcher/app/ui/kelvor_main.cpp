// kelvor's entry point: the toolkit's checks of its build options, then MainApp.
#include "launcher/app/ui/main_app.h"
#include "platform/com/file_version.h"

// The launcher control starts this program only when its file version is 2 or later.
ORVO_FILE_VERSION(3, 2002, 2056, 0)

wxIMPLEMENT_APP(MainApp);
