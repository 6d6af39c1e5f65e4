// JPEG through libjpeg with the bounds a reader of outside files needs: a
// header that promises more pixels than the caller takes is refused before
// anything is allocated for them, a progressive file of more than
// kMostScans scans is refused as it reaches the next one, and libjpeg's
// errors come back as results. Pixels go straight between libjpeg and the
// caller's rows, in the caller's byte order.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace orvo::jpeg {

// A progressive picture is refined scan by scan over the whole picture, so
// a file that repeats a scan costs the work of a picture for each one.
// Encoders write about ten; a file with more than this is refused.
constexpr int kMostScans = 100;

// The bytes of a pixel in the caller's rows.
enum class Layout {
    Gray,  // one byte
    Bgr,   // three bytes (writing only)
    Rgbx,  // four bytes, the last unused
    Bgrx,
    Xbgr,
    Cmyk,  // four bytes as the file holds them (reading CMYK and YCCK files only)
};

enum class Colour { Gray, Rgb, Cmyk };  // Cmyk: CMYK or YCCK in the file

struct Header {
    int width = 0;
    int height = 0;
    Colour colour = Colour::Rgb;
    bool adobe = false;   // the file has the APP14 marker (CMYK inks are stored inverted then)
    int densityUnit = 0;  // 0: an aspect ratio only, 1: dots per inch, 2: dots per centimetre
    int xDensity = 0;
    int yDensity = 0;
    std::string comment;  // the first comment that is not empty, when asked for
};

enum class Problem {
    None,
    Malformed,     // no JPEG, or damaged beyond decoding
    TooLarge,      // the header promises more pixels than the reader takes
    TooManyScans,  // a progressive file of more than kMostScans scans
    CutShort,      // the data ends before the image (readers that want it whole)
};

struct ReadOptions {
    long long maxPixels = 0;  // width x height above this is refused
    bool keepComment = false;
    // Data that ends early is a damaged image; otherwise the rows it does
    // not reach come out gray, as libjpeg fills them.
    bool wholeOnly = false;
};

// One decode: ReadHeader, then Read into the caller's rows.
class Reader {
public:
    Reader(std::string_view bytes, const ReadOptions& options);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // False (see Problem) when the bytes are no JPEG or promise too many
    // pixels; header() holds what was read either way.
    bool ReadHeader();
    const Header& header() const;

    // Decodes into rows of `layout`, row y at first + y * stride bytes:
    // Gray for gray files, Cmyk for CMYK ones, a four-byte colour layout for
    // the rest. False (see Problem) on failure; rows may be partly written.
    bool Read(Layout layout, unsigned char* first, std::ptrdiff_t stride);

    Problem problem() const;
    // The problem in words, for messages ("image too large").
    std::string Error() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The rows of a picture to encode, top row first.
class RowSource {
public:
    // Row y's pixels, valid until the next call.
    virtual const unsigned char* Row(int y) = 0;

protected:
    ~RowSource() = default;
};

struct Picture {
    int width = 0;
    int height = 0;
    Layout layout = Layout::Bgrx;  // any but Cmyk
    RowSource* rows = nullptr;
};

// Baseline JPEG at `quality` (1-100, libjpeg's scale).
struct WriteOptions {
    int quality = 75;
    int xDpi = 0;  // the resolution, written when both are set
    int yDpi = 0;
    const char* comment = nullptr;  // written when set, even empty (cut to what a marker holds)
};

// Into *out (replaced); false, with *out empty, on failure.
bool Encode(const Picture& picture, const WriteOptions& options, std::string* out);

enum class Written { Ok, Failed, FileError };

// Into the open file `fd`, through a small buffer, so the JPEG never lies
// whole in memory; FileError when a write fails.
Written EncodeToFile(const Picture& picture, const WriteOptions& options, int fd);

}  // namespace orvo::jpeg
