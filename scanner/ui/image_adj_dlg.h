// CImageAdjDlg: dialog 131 "Adjust Image", a thin window over ImageAdjModel.
#pragma once

#include <functional>

class wxWindow;

namespace imbrel {

class CImbrelDoc;
class CImbrelViewModel;

// The view's Adjust command: shows the dialog for the current page and
// applies its outcome. `refresh` repaints the view after each preview.
void OnAdjust(wxWindow* parent, CImbrelDoc& doc, CImbrelViewModel& view, const std::function<void()>& refresh);

}  // namespace imbrel
