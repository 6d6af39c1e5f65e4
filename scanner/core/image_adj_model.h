// The Adjust Image dialog's rules without its window (CImageAdjDlg), and
// the Adjust command around it.
#pragma once

#include <functional>
#include <string>

namespace imbrel {

class CImbrelDoc;
class CImbrelViewModel;

struct Adjustments {
    int brightness = 0, contrast = 0, sharpness = 0;
    bool operator==(const Adjustments&) const = default;
};

// An edit's text as a value from -1000 to 1000; false otherwise.
bool ParseAdjustment(const std::string& text, int* value);

class ImageAdjModel {
public:
    // `apply` shows values on the current page (the view's ApplyAdjustments).
    ImageAdjModel(const Adjustments& opening, bool preview, std::function<void(const Adjustments&)> apply);

    Adjustments values;
    const Adjustments opening;
    bool preview;
    bool applyEnabled = false;
    bool resetEnabled = false;

    void EditsChanged(const Adjustments& edited);
    void Apply();
    void SetPreview(bool on);
    void Reset() { EditsChanged(opening); }
    void Cancel() { values = opening; }

private:
    std::function<void(const Adjustments&)> apply_;
};

// After the dialog closed (OK or Cancel): OK with "future" sets the
// document's defaults, OK with "already scanned" gives every page the
// values and a new size; then the current page gets the dialog's values.
void FinishAdjust(CImbrelDoc& doc, CImbrelViewModel& view, const Adjustments& values, bool ok,
                  bool applyToScanned, bool applyToFuture);

}  // namespace imbrel
