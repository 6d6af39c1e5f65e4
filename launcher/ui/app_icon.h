// The main window's icon, embedded in the program.
#pragma once

#include <wx/icon.h>

wxIcon LoadAppIcon();
