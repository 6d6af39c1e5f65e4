// The page view's state and commands without its window (CImbrelView's
// logic): the display image, scale, selection, zoom, rotate, crop,
// adjustments and the status-pane texts.
#pragma once

#include <string>

#include "scanner/core/imbrel_doc.h"

namespace imbrel {

// The crop rectangle in image pixels, from the top-left corner, of a
// selection given in display pixels at scale s on an image of height h.
PageRect CropRectInImage(const PageRect& selection, int imageHeight, int scale);

// Display scale steps: +20 up to 200; -20 down to 20.
int EnlargedScale(int scale);
int ReducedScale(int scale);

class CImbrelViewModel {
public:
    explicit CImbrelViewModel(CImbrelDoc& doc) : doc_(doc) {}

    // CImbrelView::LoadPage: true when the display image was made again.
    bool LoadPage(bool force, int index = -1);
    CScannedBitmap* GetPage(int index = -1);

    const PageImage& DisplayImage() const { return display_; }
    int Scale() const { return scale_; }
    PageRect selection;

    // Enable rules of the view's commands.
    bool CanEnlarge();
    bool CanReduce();
    bool CanRotate();
    bool CanCrop() const { return !selection.IsEmpty(); }
    bool CanAdjust() { return CanRotate(); }

    void OnEnlarge();
    void OnReduce();
    void OnRotate();
    void OnCrop();
    void ApplyAdjustments(int brightness, int contrast, int sharpness);
    // Stores a selection dragged in window pixels at the scroll position:
    // normalised, shifted, clipped to the scaled image.
    void SetSelectionFromDrag(PageRect rect, int scrollX, int scrollY);

    // Status panes.
    std::string ImagePaneText() const;
    // Keeps its previous text while any page's stored size is unknown.
    std::string SizePaneText();
    std::string ZoomPaneText() const;

private:
    void SetScale(int scale);

    CImbrelDoc& doc_;
    PageImage display_;
    int shownPage_ = -1, shownType_ = -1, shownSize_ = -1, shownColour_ = -1;
    int shownScale_ = -1, shownSharpness_ = 0, shownBrightness_ = 0, shownContrast_ = 0;
    PageRect shownSelection_;
    int scale_ = 100;
    std::string sizePane_;
};

}  // namespace imbrel
