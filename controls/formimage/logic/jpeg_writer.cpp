/*
 * Turns a bitmap or a picture into JPEG, either into memory or into a file. Each source becomes a
 * Rows list of row pointers, top row first, with its byte layout. The file path writes through
 * AtomicFile and copies the old file's times onto the new one before Commit. Save checks name and
 * source, does the write, and turns any non-zero result code into a raised control error.
 */
#include "controls/formimage/logic/jpeg_writer.h"

#include <sys/stat.h>

#include <utility>
#include <vector>

#include "platform/helpers/files.h"
#include "platform/shared/jpeg/jpeg.h"
#include "platform/helpers/paths.h"

namespace plenvo {

namespace {

// Named as the error's source on every failed save.
const char kJpegSource[] = "Plenvo.mIntelJPEGLibrary";

// The rows to encode, top row first, in one of libjpeg-turbo's byte orders.
class Rows final : public orvo::jpeg::RowSource {
public:
    // Holds pointers into the source's pixels, not copies, so the bitmap or picture must stay
    // alive until encoding ends.
    Rows(std::vector<const unsigned char*> rows, int width, orvo::jpeg::Layout layout)
        : rows_(std::move(rows)), width_(width), layout_(layout) {}
    const unsigned char* Row(int y) override { return rows_[static_cast<size_t>(y)]; }
    // Height comes from the number of row pointers, and the Rows object is itself the row source
    // the encoder pulls from.
    orvo::jpeg::Picture Image() { return {width_, static_cast<int>(rows_.size()), layout_, this}; }

private:
    std::vector<const unsigned char*> rows_;
    int width_;
    orvo::jpeg::Layout layout_;
};

// A file error keeps its own code; Failed, and any other outcome, reports kJpegEncodeFailed.
int ResultOf(orvo::jpeg::Written written) {
    switch (written) {
        case orvo::jpeg::Written::Ok: return kJpegOk;
        case orvo::jpeg::Written::FileError: return kJpegFileError;
        case orvo::jpeg::Written::Failed: break;
    }
    return kJpegEncodeFailed;
}

// Encoding to memory has only two outcomes here: kJpegOk or kJpegEncodeFailed.
int Encode(Rows rows, int quality, std::string* bytes) {
    return orvo::jpeg::Encode(rows.Image(), {.quality = quality}, bytes) ? kJpegOk : kJpegEncodeFailed;
}

std::vector<const unsigned char*> RowsOf(const DibSection& dib) {
    std::vector<const unsigned char*> rows(static_cast<size_t>(dib.Height()));
    // TopDownRow gives rows top first whatever order the bitmap stores them in.
    for (size_t y = 0; y < rows.size(); ++y) rows[y] = dib.TopDownRow(static_cast<int32_t>(y));
    return rows;
}

std::vector<const unsigned char*> RowsOf(const Picture& picture) {
    std::vector<const unsigned char*> rows(static_cast<size_t>(picture.Height()));
    const uint32_t* pixels = picture.Pixels();
    for (size_t y = 0; y < rows.size(); ++y) {
        // Rows are StrideWords 32-bit words apart, which may be more than the width, so each start
        // is computed and not assumed to be contiguous.
        rows[y] = reinterpret_cast<const unsigned char*>(pixels + y * picture.StrideWords());
    }
    return rows;
}

// The bitmap's bytes are blue, green, red; the picture's blue, green, red,
// unused.
Rows Describe(const DibSection& dib) { return Rows(RowsOf(dib), dib.Width(), orvo::jpeg::Layout::Bgr); }

Rows Describe(const Picture& picture) { return Rows(RowsOf(picture), picture.Width(), orvo::jpeg::Layout::Bgrx); }

// Encodes into a private file beside the target and puts it in place whole:
// a replaced file keeps its mode and its access and modification times, a
// new one follows the umask; on failure the old file stays as it was.
int WriteReplacing(const std::string& target, Rows rows, int quality) {
    struct stat old {};
    // The old file's times are read before AtomicFile is opened, while the target is still the
    // original.
    const bool existed = ::stat(target.c_str(), &old) == 0;
    orvo::files::AtomicFile file(target);
    // A temporary file that cannot be set up beside the target is reported as a bad file name.
    if (!file.ok()) return kJpegInvalidFileName;
    const int result = ResultOf(orvo::jpeg::EncodeToFile(rows.Image(), {.quality = quality}, file.fd()));
    // An encoding failure returns before Commit, so the target is not replaced.
    if (result != kJpegOk) return result;
    if (existed) {
        // The times are set on the temporary file, so they travel with it when Commit puts it in
        // place.
        const timespec times[2] = {old.st_atim, old.st_mtim};
        ::futimens(file.fd(), times);
    }
    return file.Commit() ? kJpegOk : kJpegFileError;
}

template <typename Source>
bool Save(const Source& source, const std::string& file, int quality, ControlError* error) {
    int result = kJpegOk;
    // The checks run in order, so an empty name is reported as kJpegInvalidFileName even when the
    // source is empty as well.
    if (file.empty()) {
        result = kJpegInvalidFileName;
    } else if (source.IsEmpty()) {
        result = kJpegInvalidProperties;
    } else {
        // The path may be in Windows form; it is mapped to a local path before anything touches
        // the disk.
        result = WriteReplacing(orvo::paths::MapWindowsPath(file), Describe(source), quality);
    }
    return Reported(error, [result] {
        // The code goes into the message, so a failed write reads "Failed to save to JPG -23".
        if (result != kJpegOk) Raise(kErrControl, "Failed to save to JPG " + std::to_string(result), kJpegSource);
    });
}

}  // namespace

int EncodeJpeg(const DibSection& dib, int quality, std::string* bytes) {
    // An empty source is refused before the encoder runs.
    if (dib.IsEmpty()) return kJpegInvalidProperties;
    return Encode(Describe(dib), quality, bytes);
}

int EncodeJpeg(const Picture& picture, int quality, std::string* bytes) {
    if (picture.IsEmpty()) return kJpegInvalidProperties;
    return Encode(Describe(picture), quality, bytes);
}

// Both overloads share the Save template; they differ only in which Describe sets the row layout.
bool SaveJpegFile(const DibSection& dib, const std::string& file, int quality, ControlError* error) {
    return Save(dib, file, quality, error);
}

bool SaveJpegFile(const Picture& picture, const std::string& file, int quality, ControlError* error) {
    return Save(picture, file, quality, error);
}

}  // namespace plenvo
