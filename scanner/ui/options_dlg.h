// COptionsDlg: dialog 132 "Options", the display scale of loaded pages.
#pragma once

class wxWindow;

namespace imbrel {

class CImbrelDoc;

// CImbrelDoc::OnViewOptions: shows the dialog and applies its choice.
void OnViewOptions(wxWindow* parent, CImbrelDoc& doc);

}  // namespace imbrel
