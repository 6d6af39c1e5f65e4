// What PDF output and printing need from the document and its view.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace imbrel {

using TraceFn = std::function<void(const std::string&)>;

// A page as the view shows it (adjustments applied), ready to print.
struct ShownPage {
    int width = 0;                  // pixels
    int height = 0;
    std::vector<uint32_t> pixels;   // 0x00RRGGBB, row by row; empty: no image
    int scale = 100;                // display scale in percent
    // Selection in display pixels; empty when right <= left or bottom <= top.
    int left = 0, top = 0, right = 0, bottom = 0;
    bool HasImage() const { return width > 0 && height > 0 && !pixels.empty(); }
    bool HasSelection() const { return right > left && bottom > top; }
};

class PageSource {
public:
    virtual ~PageSource() = default;
    virtual int PageCount() = 0;
    // The page in its stored state (no display scale, no adjustments) as a
    // JPEG file at `path`, created or truncated. False when it failed; the
    // file may then be missing or incomplete.
    virtual bool WritePageJpeg(int index, const std::string& path) = 0;
    // Whether the page has an image to write: a page without one is an
    // empty page of the output, not a failure. Sources that cannot tell say yes.
    virtual bool PageHasImage(int index) { return index >= 0; }
    // How many pages' JPEGs may be made at once on threads of their own;
    // a source that is not safe from several threads keeps to 1.
    virtual int PagesAtOnce() { return 1; }
    // The page as the view would show it; false when the page does not exist.
    virtual bool GetShownPage(int index, ShownPage* page) = 0;
};

}  // namespace imbrel
