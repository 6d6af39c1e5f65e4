// One page of a document: its image and the values that say how it was
// scanned and how it is shown, stored and adjusted.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "scanner/core/archive.h"
#include "scanner/core/page_content.h"
#include "scanner/image/page_image.h"

namespace imbrel {

struct PageRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool IsEmpty() const { return right <= left || bottom <= top; }
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const PageRect&) const = default;
};

// The page sizes a page can be scanned with, in list order.
constexpr int kPageSizeCount = 5;
extern const char* const kPageSizeNames[kPageSizeCount];

class CScannedBitmap {
public:
    // A new page at display scale `scale` without an image.
    explicit CScannedBitmap(int scale);
    // A new page made from a scanned image: fields and image copied, size unknown.
    CScannedBitmap(const CScannedBitmap& source);
    CScannedBitmap& operator=(const CScannedBitmap&) = delete;

    int32_t type = 0;
    int32_t sizeIndex = 0;
    int32_t colour = 0;
    int32_t displayScale = 100;
    int32_t defaultScale = 100;
    int32_t scannedResolution = 0;
    int32_t sharpness = 0;
    int32_t brightness = 0;
    int32_t contrast = 0;
    int32_t compressedSize = 0;
    PageRect selection;
    // The image: held pixels, or a loaded page's stored bytes.
    PageContent content;

    bool HasImage() const { return content.HasImage(); }
    void SetImage(PageImage image) { content = PageContent(std::move(image)); }
    void FreeImage() { content = PageContent(); }

    // A number no other page of the process has; results of size workers
    // find their page by it.
    uint64_t Id() const { return id_; }
    // Bumped by every size-worker start; a result for an older number is stale.
    uint64_t sizeGeneration = 0;

    // The page record (store: scaled, adjusted and stamped copy; the page
    // itself stays unchanged). A loaded image that nothing changes, or that
    // cannot be decoded, is written as it was read. The image's part can be
    // made beforehand, on another thread (PrepareStore), and the record
    // written after.
    struct StoredImage {
        bool asRead = false;  // the stored bytes, as they were read
        std::string bytes;    // else the image encoded (none for a page without one)
        std::string failure;  // why the page cannot be stored as it is held; empty when it can
        std::string stamp;    // the stamp drawn into it, for the trace
    };
    StoredImage PrepareStore() const;
    // True when a store writes the image's bytes as they were read.
    bool StoresAsRead() const;
    // No scale, adjustment or stamp changes the image when it is stored.
    bool Unchanged() const;
    // False, with *why, when the record cannot hold the image as the page
    // holds it (it could not be encoded, or its stored bytes read): what
    // `out` then holds is no whole document.
    bool Store(ArchiveWriter& out, const StoredImage& image, std::string* why = nullptr) const;
    // Reads one record; the image stays where it is stored and only its
    // header is read. An image whose header cannot be read is kept as it
    // is stored, undecoded. A record that ends early leaves the page
    // without an image and the reader at the end of the data: false then.
    // A negative length leaves the page without an image and the reader
    // after the length, at the next record.
    bool Load(ArchiveReader& in);

private:
    uint64_t id_;
};

// The image as storing encodes it: scaled by the display scale, then
// sharpened, brightened and contrasted (each only when not 0).
PageImage PrepareStoredImage(PageImage image, int displayScale, int sharpness, int brightness, int contrast);

// "%m/%d/%Y %H:%M" of the local time; tests replace the clock.
using StampClock = std::function<std::string()>;
void SetStampClock(StampClock clock);  // empty: the real clock
std::string StampTimeText();

}  // namespace imbrel
