#include "scanner/core/scanned_bitmap.h"

#include <atomic>
#include <ctime>
#include <mutex>

#include "scanner/core/imbrel_app.h"
#include "scanner/image/image_codec.h"
#include "scanner/image/image_ops.h"

namespace imbrel {

const char* const kPageSizeNames[kPageSizeCount] = {
    "8.5 x 11 Letter", "8.5 x 14 Legal", "5 x 3 Index card", "3.5 x 2 Business card",
    "3.5 x 2.125 Driver's License/Insurance Cards"};

namespace {

std::atomic<uint64_t> nextPageId{1};

std::mutex clockMutex;
StampClock stampClock;

std::string RealClock() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return std::string();
    char text[64];
    size_t n = std::strftime(text, sizeof text, "%m/%d/%Y %H:%M", &local);
    return std::string(text, n);
}

}  // namespace

void SetStampClock(StampClock clock) {
    std::lock_guard lock(clockMutex);
    stampClock = std::move(clock);
}

std::string StampTimeText() {
    std::lock_guard lock(clockMutex);
    return stampClock ? stampClock() : RealClock();
}

CScannedBitmap::CScannedBitmap(int scale)
    : displayScale(scale), defaultScale(scale), id_(nextPageId++) {
    WriteTrace("CScannedBitmap::CScannedBitmap");
    WriteTraceF("CScannedBitmap::CScannedBitmap - defautl resolution: %d", scale);
}

CScannedBitmap::CScannedBitmap(const CScannedBitmap& source)
    : type(source.type),
      sizeIndex(source.sizeIndex),
      colour(source.colour),
      displayScale(source.displayScale),
      defaultScale(source.defaultScale),
      scannedResolution(source.scannedResolution),
      sharpness(source.sharpness),
      brightness(source.brightness),
      contrast(source.contrast),
      compressedSize(0),
      selection(source.selection),
      content(source.content),
      id_(nextPageId++) {
    WriteTrace("CScannedBitmap::CScannedBitmap - CScannedBitmap imgsrc");
}

namespace {

PageImage Scaled(const PageImage& image, int displayScale) {
    // 64-bit products: a wide page at a large scale must not wrap.
    int w = static_cast<int>(static_cast<long long>(image.Width()) * displayScale / 100);
    int h = static_cast<int>(static_cast<long long>(image.Height()) * displayScale / 100);
    return Resize(image, w, h);
}

}  // namespace

PageImage PrepareStoredImage(PageImage image, int displayScale, int sharpness, int brightness, int contrast) {
    if (displayScale != 100 && !image.IsEmpty()) image = Scaled(image, displayScale);
    if (sharpness != 0) image = Sharpen(std::move(image), sharpness);
    if (brightness != 0) image = ChangeIntensity(std::move(image), brightness);
    if (contrast != 0) image = ChangeContrast(std::move(image), contrast);
    return image;
}

bool CScannedBitmap::Unchanged() const {
    return displayScale == 100 && sharpness == 0 && brightness == 0 && contrast == 0 && TheApp().stampText.empty();
}

bool CScannedBitmap::StoresAsRead() const { return Unchanged() && content.StoredLength() > 0; }

CScannedBitmap::StoredImage CScannedBitmap::PrepareStore() const {
    StoredImage stored;
    const CImbrelApp& app = TheApp();
    // A loaded image that nothing changes is written as it was read: no
    // decoding, nothing lost to encoding it again. One that cannot be
    // decoded keeps its bytes rather than being lost.
    if (StoresAsRead()) {
        stored.asRead = true;
        return stored;
    }
    if (!content.HasImage()) return stored;  // stored without an image, as it is held
    std::string why;
    auto keepAsRead = [&] {
        if (content.StoredLength() > 0) {
            stored.asRead = true;
            WriteTraceF("CScannedBitmap::Serialize - Exception: %s; the image is kept as it was read", why.c_str());
        } else {
            stored.failure = why.empty() ? "its image could not be had" : why;
        }
        return stored;
    };
    auto encode = [&](const PageImage& image) {
        if (!EncodeStored(image, &stored.bytes)) {
            stored.bytes.clear();
            stored.failure = "its image could not be encoded";
        }
        return stored;
    };
    // Held pixels that nothing changes are encoded as they are.
    if (Unchanged()) {
        SharedImage image = content.Image(&why);
        return image ? encode(*image) : keepAsRead();
    }
    // A stored image is decoded afresh and changed in place. Held pixels
    // are shared: scaling makes a new image anyway, else they are copied once.
    PageImage image;
    int scale = displayScale;
    if (content.StoredLength() > 0) {
        image = content.Copy(&why);
    } else if (SharedImage held = content.Image(&why)) {
        image = scale != 100 ? Scaled(*held, scale) : *held;
        if (image.IsEmpty()) why = Format("its image could not be scaled to %d %%", scale);
        scale = 100;
    }
    if (image.IsEmpty()) return keepAsRead();
    image = PrepareStoredImage(std::move(image), scale, sharpness, brightness, contrast);
    if (!app.stampText.empty() && !image.IsEmpty()) {
        stored.stamp = StampTimeText() + " " + app.stampText;
        image = DrawStampText(std::move(image), stored.stamp, app.stampTransparent != 0);
    }
    return encode(image);
}

bool CScannedBitmap::Store(ArchiveWriter& out, const StoredImage& image, std::string* why) const {
    WriteTrace("CScannedBitmap::Serialize");
    WriteTrace("CScannedBitmap::Serialize - ar is storing");
    WriteTrace("CScannedBitmap::Serialize - saving stuff to the archive");
    WriteTraceF("CScannedBitmap::Serialize - type: %d", type);
    WriteTraceF("CScannedBitmap::Serialize - size: %d", sizeIndex);
    WriteTraceF("CScannedBitmap::Serialize - color: %d", colour);
    out.WriteInt32(type);
    out.WriteInt32(sizeIndex);
    out.WriteInt32(colour);
    WriteTraceF("CScannedBitmap::Serialize - display resolution: %d", displayScale);
    out.WriteInt32(displayScale);
    out.WriteInt32(displayScale);

    if (!image.stamp.empty()) {
        WriteTrace("CScannedBitmap::Serialize - Running CreateLeadDC");
        WriteTraceF("CScannedBitmap::Serialize - timestamp: %s", image.stamp.c_str());
        WriteTrace("CScannedBitmap::Serialize - Running DeleteLeadDC");
    }

    WriteTrace("CScannedBitmap::Serialize - Saving bitmap");
    // A record that cannot hold the image as the page holds it must fail
    // the save: a file with less in it would replace the one that has it.
    auto fail = [&](const std::string& text) {
        WriteTraceF("CScannedBitmap::Serialize - Exception: %s", text.c_str());
        if (why) *why = text;
        return false;
    };
    if (image.asRead) {
        out.WriteInt32(static_cast<int32_t>(content.StoredLength()));
        if (!content.CopyStoredBytes(out)) return fail("its stored image could not be read");
        WriteTrace("CScannedBitmap::Serialize - Done saving bitmap");
        return true;
    }
    if (!image.failure.empty()) return fail(image.failure);
    out.WriteInt32(static_cast<int32_t>(image.bytes.size()));
    out.WriteBytes(image.bytes);
    WriteTrace("CScannedBitmap::Serialize - Done saving bitmap");
    return true;
}

namespace {

// The header of a stored image. Images of this program have it in their
// first bytes; others may carry blocks before it and are read whole.
bool ReadStoredHeader(const StoredBytes& source, uint64_t offset, uint32_t length, ImageHeader* header,
                      std::string* error) {
    constexpr uint32_t kHead = 4096;
    std::string bytes;
    if (length > kHead && source.Read(offset, kHead, &bytes) && ReadImageHeader(bytes, header)) return true;
    if (!source.Read(offset, length, &bytes) || bytes.size() != length) {
        *error = "the image cannot be read";
        return false;
    }
    return ReadImageHeader(bytes, header, error);
}

}  // namespace

bool CScannedBitmap::Load(ArchiveReader& in) {
    WriteTrace("CScannedBitmap::Serialize");
    WriteTrace("CScannedBitmap::Serialize - ar is not storing");
    WriteTraceF("CScannedBitmap::Serialize - type: %d", type);
    WriteTraceF("CScannedBitmap::Serialize - size: %d", sizeIndex);
    WriteTraceF("CScannedBitmap::Serialize - color: %d", colour);
    WriteTraceF("CScannedBitmap::Serialize - display resolution: %d", displayScale);
    WriteTraceF("CScannedBitmap::Serialize - scanned resolution: %d", scannedResolution);
    WriteTraceF("CScannedBitmap::Serialize - default resolution: %d", defaultScale);

    auto endOfData = [&] {
        WriteTrace("CScannedBitmap::Serialize - Exception: an attempt was made to read past the end of the data");
        FreeImage();
        in.SkipToEnd();
        return false;
    };
    int32_t values[5];
    int32_t* fields[5] = {&type, &sizeIndex, &colour, &displayScale, &scannedResolution};
    for (int i = 0; i < 5; ++i) {
        if (!in.ReadInt32(&values[i])) return endOfData();
        *fields[i] = values[i];
    }
    displayScale = defaultScale;

    int32_t length = 0;
    if (!in.ReadInt32(&length)) return endOfData();
    WriteTrace("CScannedBitmap::Serialize -- getting the image into a memory buffer");
    // No buffer has a negative length: nothing is read for the image, and
    // the next record starts with the bytes that follow.
    if (length < 0) {
        WriteTraceF("CScannedBitmap::Serialize - Exception: the image's length %d cannot be allocated", length);
        FreeImage();
        return true;
    }
    // A length the data cannot hold is the end of the data: nothing is
    // allocated for it and nothing after it is taken for page records.
    if (static_cast<uint64_t>(length) > in.Remaining()) return endOfData();
    const uint64_t offset = in.Position();
    in.Skip(static_cast<size_t>(length));
    ImageHeader header;
    std::string error;
    if (ReadStoredHeader(*in.Source(), offset, static_cast<uint32_t>(length), &header, &error)) {
        content = PageContent(in.Source(), offset, static_cast<uint32_t>(length), header);
    } else if (length > 0) {
        // Whatever can be read of it, the page keeps its image as stored.
        content = PageContent::Undecodable(in.Source(), offset, static_cast<uint32_t>(length), error);
        WriteTraceF("CScannedBitmap::Serialize - Exception: %s; the image is kept as it was read", error.c_str());
    } else {
        FreeImage();
        WriteTraceF("CScannedBitmap::Serialize - Exception: %s", error.c_str());
    }
    WriteTrace("CScannedBitmap::Serialize -- freeing memory buffer");
    return true;
}

}  // namespace imbrel
