/*
 * Gives a page's image either as held pixels, shared as they are, or as stored bytes read from
 * their source and decoded afresh on each request. Decoding refuses, with a message, a page marked
 * undecodable, one whose header promises more than kMaxPagePixels, or stored bytes longer than
 * kMaxStoredImageBytes. It then checks that the decoded size matches the header.
 */
#include "scanner/core/page_content.h"

#include <algorithm>
#include <cstdio>

namespace imbrel {

PageContent::PageContent(PageImage pixels) {
    if (!pixels.IsEmpty()) held_ = std::make_shared<const PageImage>(std::move(pixels));
}

PageContent::PageContent(std::shared_ptr<const StoredBytes> source, uint64_t offset, uint32_t length,
                         ImageHeader header)
    : source_(std::move(source)), offset_(offset), length_(length), header_(header) {}

PageContent PageContent::Undecodable(std::shared_ptr<const StoredBytes> source, uint64_t offset, uint32_t length,
                                     std::string why) {
    PageContent content(std::move(source), offset, length, ImageHeader{});
    // An empty reason is replaced so that Copy always has a message to report for this page.
    content.undecodable_ = why.empty() ? std::string("the page's image cannot be read") : std::move(why);
    return content;
}

std::string PageSizeRefusal(int width, int height) {
    // Multiplied in 64 bits: 8000 x 8000 gives 64,000,000 pixels, over the 50,331,648 allowed, so
    // the refusal text is returned.
    const long long pixels = static_cast<long long>(width) * height;
    if (pixels <= kMaxPagePixels) return std::string();
    char text[160];
    std::snprintf(text, sizeof text, "the page is %d x %d pixels, more than the %lld pixels a page may have", width,
                  height, kMaxPagePixels);
    return text;
}

SharedImage PageContent::Image(std::string* error) const {
    if (held_) return held_;
    PageImage image = Copy(error);
    if (image.IsEmpty()) return nullptr;
    return std::make_shared<const PageImage>(std::move(image));
}

PageImage PageContent::Copy(std::string* error) const {
    if (held_) return *held_;
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return PageImage();
    };
    if (!source_) return fail("the page has no image");
    if (!undecodable_.empty()) return fail(undecodable_);
    const std::string refusal = PageSizeRefusal(header_.width, header_.height);
    if (!refusal.empty()) return fail(refusal);
    if (length_ > kMaxStoredImageBytes) return fail("the page's stored image is longer than any page may need");
    std::string bytes;
    if (!ReadStoredBytes(&bytes)) return fail("the page's image cannot be read");
    PageImage image;
    std::string why;
    if (!DecodeImage(bytes, &image, &why)) return fail(why);
    // The header was checked against the cap; the pixels must keep to it.
    if (image.Width() != header_.width || image.Height() != header_.height)
        return fail("the page's image is not the size its header says");
    return image;
}

bool PageContent::ReadStoredBytes(std::string* bytes) const {
    bytes->clear();
    if (!source_) return false;
    // A short read counts as a failure, so DecodeImage never sees truncated bytes.
    return source_->Read(offset_, length_, bytes) && bytes->size() == length_;
}

bool PageContent::CopyStoredBytes(ArchiveWriter& out) const {
    // False for held pixels, which have no source to copy from.
    return source_ && out.WriteStored(*source_, offset_, length_);
}

}  // namespace imbrel
