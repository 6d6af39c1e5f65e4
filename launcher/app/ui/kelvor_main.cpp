// kelvor's entry point: the toolkit's checks of its build options, then MainApp.
#include "launcher/app/ui/main_app.h"

wxIMPLEMENT_APP(MainApp);
