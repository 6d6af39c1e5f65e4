/*
 * Parses the Adjust Image edit fields, keeps the dialog's values apart from those it opened with,
 * and applies the closed dialog's outcome. ImageAdjModel sends values through its apply callback
 * either at once (preview on) or on Apply, and FinishAdjust then writes defaults or every page.
 */
#include "scanner/core/image_adj_model.h"

#include <cerrno>
#include <cstdlib>

#include "scanner/core/imbrel_app.h"
#include "scanner/core/imbrel_doc.h"
#include "scanner/core/view_model.h"

namespace imbrel {

bool ParseAdjustment(const std::string& text, int* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    // errno is cleared first because strtol sets it only on overflow; trailing spaces are then
    // skipped, so "12  " gives 12, "12a" fails and "1001" fails the range check.
    long v = std::strtol(text.c_str(), &end, 10);
    while (end && *end == ' ') ++end;
    if (errno != 0 || !end || *end != '\0' || v < -1000 || v > 1000) return false;
    *value = static_cast<int>(v);
    return true;
}

ImageAdjModel::ImageAdjModel(const Adjustments& openingValues, bool previewOn,
                             std::function<void(const Adjustments&)> apply)
    : values(openingValues), opening(openingValues), preview(previewOn), apply_(std::move(apply)) {}

void ImageAdjModel::EditsChanged(const Adjustments& edited) {
    values = edited;
    if (preview)
        Apply();
    else
        applyEnabled = true;
    // Reset is enabled whenever the values differ from the opening ones, so editing brightness
    // back to its opening value disables it again.
    resetEnabled = !(values == opening);
}

void ImageAdjModel::Apply() {
    if (apply_) apply_(values);
    applyEnabled = false;
}

void ImageAdjModel::SetPreview(bool on) {
    preview = on;
    if (on) {
        if (applyEnabled) Apply();
        return;
    }
    // With preview off the page goes back to the opening values, so Apply is needed only when the
    // held values differ from them.
    applyEnabled = !(values == opening);
    if (apply_) apply_(opening);  // the page as it was; the edits stay in the dialog
}

void FinishAdjust(CImbrelDoc& doc, CImbrelViewModel& view, const Adjustments& v, bool ok, bool applyToScanned,
                  bool applyToFuture) {
    if (ok && applyToFuture) {
        WriteTrace("CImbrelDoc::SetDefaults");
        doc.defaultBrightness = v.brightness;
        doc.defaultContrast = v.contrast;
        doc.defaultSharpness = v.sharpness;
    }
    if (ok && applyToScanned) {
        for (auto& page : doc.pages) {
            page->brightness = v.brightness;
            page->contrast = v.contrast;
            page->sharpness = v.sharpness;
            // Changed adjustments change the page's encoded size, so each page gets a new size
            // worker.
            doc.StartSizeWorker(*page);
        }
    }
    view.ApplyAdjustments(v.brightness, v.contrast, v.sharpness);
    // When applyToScanned also ran, the current page gets a second worker; ApplySizeResults keeps
    // only the newest through sizeGeneration.
    if (CScannedBitmap* page = view.GetPage()) doc.StartSizeWorker(*page);
}

}  // namespace imbrel
