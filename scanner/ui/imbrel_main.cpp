#include "scanner/ui/imbrel_wx_app.h"

wxIMPLEMENT_APP(imbrel::ImbrelWxApp);
