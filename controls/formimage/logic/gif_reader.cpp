// GIF pictures: the first image of the file on its logical screen (the
// rest of the screen in the background colour, white without a colour
// table). The screen's size is checked before anything is allocated, and
// the image must decode to its last pixel: a file cut short is refused.
#include <array>
#include <vector>

#include "controls/formimage/logic/picture_readers.h"

namespace plenvo {

namespace {

constexpr int kMaxCodes = 4096;

class Bytes {
public:
    explicit Bytes(std::string_view b) : b_(b) {}
    bool Has(size_t n) const { return b_.size() - at_ >= n; }
    uint8_t Byte() { return static_cast<uint8_t>(b_[at_++]); }
    uint32_t U16() {
        const uint32_t low = Byte();
        return low | static_cast<uint32_t>(Byte()) << 8;
    }
    void Skip(size_t n) { at_ += n; }
    size_t At() const { return at_; }
    std::string_view Rest(size_t n) const { return b_.substr(at_, n); }

private:
    std::string_view b_;
    size_t at_ = 0;
};

// A colour table of 2 ^ (bits + 1) entries; false when the file ends first.
bool ReadTable(Bytes* in, uint8_t flags, std::array<uint32_t, 256>* table) {
    const size_t count = size_t{2} << (flags & 7);
    if (!in->Has(count * 3)) return false;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t r = in->Byte(), g = in->Byte(), b = in->Byte();
        (*table)[i] = r << 16 | g << 8 | b;
    }
    return true;
}

// The data sub-blocks that follow, joined; false when the file ends first.
bool ReadBlocks(Bytes* in, std::string* data) {
    for (;;) {
        if (!in->Has(1)) return false;
        const uint8_t length = in->Byte();
        if (length == 0) return true;
        if (!in->Has(length)) return false;
        if (data) data->append(in->Rest(length));
        in->Skip(length);
    }
}

// Where the frame's pixels go, row by row (interlaced frames in their four
// passes).
class FrameWriter {
public:
    FrameWriter(Picture* picture, int left, int top, int width, int height, bool interlaced,
                const std::array<uint32_t, 256>& colours)
        : picture_(picture), pixels_(picture->MutablePixels()), stride_(picture->StrideWords()), left_(left),
          top_(top), width_(width), height_(height), interlaced_(interlaced), colours_(colours) {}

    bool Done() const { return row_ >= height_; }

    void Put(uint8_t index) {
        if (Done()) return;
        const int x = left_ + column_, y = top_ + row_;
        if (x < picture_->Width() && y < picture_->Height()) pixels_[y * stride_ + x] = colours_[index];
        if (++column_ < width_) return;
        column_ = 0;
        NextRow();
    }

private:
    void NextRow() {
        if (!interlaced_) {
            ++row_;
            return;
        }
        static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
        row_ += kStep[pass_];
        while (row_ >= height_ && pass_ < 3) row_ = kStart[++pass_];
    }

    Picture* picture_;
    uint32_t* pixels_;
    size_t stride_;
    int left_, top_, width_, height_;
    bool interlaced_;
    const std::array<uint32_t, 256>& colours_;
    int row_ = 0, column_ = 0, pass_ = 0;
};

// The LZW codes of one frame into its pixels; false when the codes are
// damaged or end before the frame is whole.
bool Decompress(std::string_view data, int minimum, FrameWriter* out) {
    std::array<uint16_t, kMaxCodes> prefix{};
    std::array<uint8_t, kMaxCodes> suffix{}, first{};
    std::array<uint8_t, kMaxCodes + 1> stack{};
    const int clear = 1 << minimum, end = clear + 1;
    for (int i = 0; i < clear; ++i) suffix[i] = first[i] = static_cast<uint8_t>(i);
    int size = minimum + 1, next = clear + 2, previous = -1;
    uint32_t bits = 0;
    int held = 0;
    size_t at = 0;
    while (!out->Done()) {
        while (held < size) {
            if (at == data.size()) return false;
            bits |= static_cast<uint32_t>(static_cast<uint8_t>(data[at++])) << held;
            held += 8;
        }
        const int code = static_cast<int>(bits & ((1u << size) - 1));
        bits >>= size;
        held -= size;
        if (code == clear) {
            size = minimum + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (code == end) return false;
        if (previous < 0) {  // the first code after a clear is a plain byte
            if (code >= clear) return false;
            out->Put(static_cast<uint8_t>(code));
            previous = code;
            continue;
        }
        // The string of `code`, or for the code not yet made, the previous
        // string and its own first byte; pushed last byte first.
        size_t depth = 0;
        int current = code;
        if (code == next && next < kMaxCodes) {
            stack[depth++] = first[previous];
            current = previous;
        } else if (code >= next) {
            return false;
        }
        int c = current;
        for (; c >= clear; c = prefix[c]) stack[depth++] = suffix[c];
        stack[depth++] = static_cast<uint8_t>(c);
        while (depth > 0) out->Put(stack[--depth]);
        if (next < kMaxCodes) {
            prefix[next] = static_cast<uint16_t>(previous);
            suffix[next] = first[current];
            first[next] = first[previous];
            ++next;
            if (next == 1 << size && size < 12) ++size;
        }
        previous = code;
    }
    return true;
}

}  // namespace

Decoded DecodeGif(std::string_view bytes) {
    Bytes in(bytes);
    if (!in.Has(13) || (bytes.substr(0, 6) != "GIF87a" && bytes.substr(0, 6) != "GIF89a")) return Malformed();
    in.Skip(6);
    const int64_t width = in.U16(), height = in.U16();
    const uint8_t flags = in.Byte(), background = in.Byte();
    in.Skip(1);
    if (width == 0 || height == 0) return Malformed();
    if (!Picture::SizeAccepted(width, height)) return TooLarge(width, height);
    std::array<uint32_t, 256> global;
    global.fill(0xFFFFFF);
    if ((flags & 0x80) && !ReadTable(&in, flags, &global)) return Malformed();
    for (;;) {
        if (!in.Has(1)) return Malformed();
        const uint8_t kind = in.Byte();
        if (kind == 0x21) {  // an extension: its label and blocks
            if (!in.Has(1)) return Malformed();
            in.Skip(1);
            if (!ReadBlocks(&in, nullptr)) return Malformed();
            continue;
        }
        if (kind != 0x2C || !in.Has(10)) return Malformed();  // no image before the end
        const int left = static_cast<int>(in.U16()), top = static_cast<int>(in.U16());
        const int frameWidth = static_cast<int>(in.U16()), frameHeight = static_cast<int>(in.U16());
        const uint8_t frameFlags = in.Byte();
        std::array<uint32_t, 256> local = global;
        if ((frameFlags & 0x80) && !ReadTable(&in, frameFlags, &local)) return Malformed();
        if (frameWidth == 0 || frameHeight == 0 || !in.Has(1)) return Malformed();
        const int minimum = in.Byte();
        if (minimum < 2 || minimum > 8) return Malformed();
        std::string data;
        if (!ReadBlocks(&in, &data)) return Malformed();
        Decoded result{DecodeStatus::Ok, Picture(static_cast<int>(width), static_cast<int>(height),
                                                 (flags & 0x80) ? global[background] : 0xFFFFFF),
                       width, height};
        if (result.picture.IsEmpty()) return Malformed();
        FrameWriter writer(&result.picture, left, top, frameWidth, frameHeight, frameFlags & 0x40, local);
        if (!Decompress(data, minimum, &writer)) return Malformed();
        return result;
    }
}

}  // namespace plenvo
