// GIF pictures through giflib: the first image of the file on its logical
// screen (the rest of the screen in the background colour, white without
// a colour table). The screen's size and the image's are checked before
// anything is allocated, and the image is decoded a row at a time, only as
// far as the screen reaches, before the picture is made: the work and the
// memory follow what the file holds and the picture shows, not what its
// header claims.
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "controls/formimage/logic/picture_readers.h"

namespace plenvo {

namespace {

struct Source {
    std::string_view bytes;
    size_t at = 0;
};

int ReadSource(GifFileType* gif, GifByteType* target, int wanted) {
    auto* source = static_cast<Source*>(gif->UserData);
    const size_t n = std::min(static_cast<size_t>(std::max(wanted, 0)), source->bytes.size() - source->at);
    std::memcpy(target, source->bytes.data() + source->at, n);
    source->at += n;
    return static_cast<int>(n);
}

class GifFile {
public:
    explicit GifFile(Source* source) {
        int error = 0;
        gif_ = DGifOpen(source, ReadSource, &error);
    }
    ~GifFile() {
        int error = 0;
        if (gif_) DGifCloseFile(gif_, &error);
    }
    GifFile(const GifFile&) = delete;
    GifFile& operator=(const GifFile&) = delete;
    GifFileType* get() const { return gif_; }

private:
    GifFileType* gif_ = nullptr;
};

using Colours = std::array<uint32_t, 256>;

// A colour table over `colours`; entries it lacks keep what they were.
void Apply(const ColorMapObject* map, Colours* colours) {
    if (!map || !map->Colors) return;
    const int count = std::min(map->ColorCount, 256);
    for (int i = 0; i < count; ++i) {
        const GifColorType& c = map->Colors[i];
        (*colours)[i] = uint32_t{c.Red} << 16 | uint32_t{c.Green} << 8 | c.Blue;
    }
}

// The row of the frame that the n-th line of an interlaced frame fills: all
// rows 0 mod 8, then 4 mod 8, then 2 mod 4, then 1 mod 2.
int InterlacedRow(int line, int height) {
    static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        const int rows = kStart[pass] < height ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
        if (line < rows) return kStart[pass] + line * kStep[pass];
        line -= rows;
    }
    return height;
}

bool SkipExtension(GifFileType* gif) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
    while (block) {
        if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
    }
    return true;
}

}  // namespace

Decoded DecodeGif(std::string_view bytes) {
    Source source{bytes};
    GifFile file(&source);
    GifFileType* gif = file.get();
    if (!gif) return Malformed();
    const int64_t width = gif->SWidth, height = gif->SHeight;
    if (width <= 0 || height <= 0) return Malformed();
    if (!Picture::SizeAccepted(width, height)) return TooLarge(width, height);
    Colours global;
    global.fill(0xFFFFFF);
    Apply(gif->SColorMap, &global);
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) != GIF_OK) return Malformed();
        if (record == EXTENSION_RECORD_TYPE) {
            if (!SkipExtension(gif)) return Malformed();
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) return Malformed();  // no image before the end
        if (DGifGetImageDesc(gif) != GIF_OK) return Malformed();
        const GifImageDesc& frame = gif->Image;
        if (frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0) return Malformed();
        // Its pixels are decoded even where the screen does not show them.
        if (!Picture::SizeAccepted(frame.Width, frame.Height)) return TooLarge(frame.Width, frame.Height);
        Colours local = global;
        Apply(frame.ColorMap, &local);
        const uint32_t background =
            gif->SColorMap && gif->SBackGroundColor < 256 ? global[gif->SBackGroundColor] : 0xFFFFFF;
        // Lines in file order; a frame in order stops at the screen's foot.
        const int lines = frame.Interlace ? frame.Height
                                          : static_cast<int>(std::min<int64_t>(frame.Height, std::max<int64_t>(0, height - frame.Top)));
        const size_t shown = static_cast<size_t>(std::clamp<int64_t>(width - frame.Left, 0, frame.Width));
        // The shown part of each line, kept as it arrives: a header that
        // promises a large frame costs nothing until its rows come.
        std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
        std::vector<GifPixelType> arrived;
        for (int n = 0; n < lines; ++n) {
            if (DGifGetLine(gif, line.data(), frame.Width) != GIF_OK) return Malformed();
            arrived.insert(arrived.end(), line.begin(), line.begin() + static_cast<std::ptrdiff_t>(shown));
        }
        Decoded result{DecodeStatus::Ok, Picture(static_cast<int>(width), static_cast<int>(height), background),
                       width, height};
        if (result.picture.IsEmpty()) return Malformed();
        uint32_t* pixels = result.picture.MutablePixels();
        const size_t stride = result.picture.StrideWords();
        for (int n = 0; n < lines; ++n) {
            const int row = frame.Interlace ? InterlacedRow(n, frame.Height) : n;
            const int64_t y = int64_t{frame.Top} + row;
            if (y >= height || shown == 0) continue;
            const GifPixelType* source = arrived.data() + static_cast<size_t>(n) * shown;
            uint32_t* target = pixels + static_cast<size_t>(y) * stride + frame.Left;
            for (size_t x = 0; x < shown; ++x) target[x] = local[source[x]];
        }
        return result;
    }
}

}  // namespace plenvo
