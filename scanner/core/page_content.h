// A page's image as the page keeps it: the pixels of a scanned or changed
// page, or the stored bytes of a loaded page, which are decoded only when
// the page is shown, printed or exported, and dropped again after.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "scanner/core/archive.h"
#include "scanner/core/stored_bytes.h"
#include "scanner/image/image_codec.h"
#include "scanner/image/page_image.h"

namespace imbrel {

// A stored page promising more pixels than this is not decoded: about
// 48 Mi pixels, a Legal page at 600 dpi, 192 MB as colour.
constexpr long long kMaxPagePixels = 48LL * 1024 * 1024;
// Nor is one whose stored image is longer than its pixels could need.
constexpr long long kMaxStoredImageBytes = 4 * kMaxPagePixels;

using SharedImage = std::shared_ptr<const PageImage>;

class PageContent {
public:
    PageContent() = default;  // no image
    explicit PageContent(PageImage pixels);
    // `length` bytes at `offset` of `source`, whose header promised `header`.
    PageContent(std::shared_ptr<const StoredBytes> source, uint64_t offset, uint32_t length, ImageHeader header);
    // The same where the header could not be read (`why`): the bytes are
    // kept and written back as they are, but never decoded.
    static PageContent Undecodable(std::shared_ptr<const StoredBytes> source, uint64_t offset, uint32_t length,
                                   std::string why);

    bool HasImage() const { return held_ != nullptr || source_ != nullptr; }
    int Width() const { return held_ ? held_->Width() : header_.width; }
    int Height() const { return held_ ? held_->Height() : header_.height; }
    long long Pixels() const { return static_cast<long long>(Width()) * Height(); }

    // The image: held pixels are shared, stored bytes decoded afresh. Null,
    // with *error, when there is none, when it is larger than a page may be,
    // or when its bytes cannot be read or decoded.
    SharedImage Image(std::string* error = nullptr) const;
    // A copy the caller may change; empty on failure.
    PageImage Copy(std::string* error = nullptr) const;
    // The stored bytes of a loaded image (false for held pixels).
    bool ReadStoredBytes(std::string* bytes) const;
    uint32_t StoredLength() const { return source_ ? length_ : 0; }
    // The stored bytes handed to `out` a block at a time.
    bool CopyStoredBytes(ArchiveWriter& out) const;

private:
    SharedImage held_;
    std::shared_ptr<const StoredBytes> source_;
    uint64_t offset_ = 0;
    uint32_t length_ = 0;
    ImageHeader header_;
    std::string undecodable_;  // why the stored bytes are not decoded; empty when they may be
};

// Why a page of that size is not decoded; empty when it may be.
std::string PageSizeRefusal(int width, int height);

}  // namespace imbrel
