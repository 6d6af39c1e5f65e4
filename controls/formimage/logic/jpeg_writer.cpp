#include "controls/formimage/logic/jpeg_writer.h"

#include <sys/stat.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <jpeglib.h>

#include "platform/files.h"
#include "platform/paths.h"

namespace plenvo {

namespace {

const char kJpegSource[] = "Plenvo.mIntelJPEGLibrary";

struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
};

void OnJpegError(j_common_ptr info) {
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    longjmp(manager->jump, 1);
}

void Silence(j_common_ptr, int) {}

// The rows to encode, top row first, in one of libjpeg-turbo's byte orders.
struct Rows {
    const unsigned char* const* rows;
    JDIMENSION width, height;
    J_COLOR_SPACE space;
    int components;
};

// A file destination: the encoded bytes go out through one small buffer, so
// a page's JPEG never lies whole in memory.
struct FileDestination {
    jpeg_destination_mgr base;
    int fd;
    bool failed;
    JOCTET buffer[65536];
};

void StartFile(j_compress_ptr info) {
    auto* d = reinterpret_cast<FileDestination*>(info->dest);
    d->base.next_output_byte = d->buffer;
    d->base.free_in_buffer = sizeof d->buffer;
}

boolean FlushFile(j_compress_ptr info) {
    auto* d = reinterpret_cast<FileDestination*>(info->dest);
    if (!orvo::files::WriteAll(d->fd, d->buffer, sizeof d->buffer)) {
        d->failed = true;
        info->err->error_exit(reinterpret_cast<j_common_ptr>(info));
    }
    StartFile(info);
    return TRUE;
}

void FinishFile(j_compress_ptr info) {
    auto* d = reinterpret_cast<FileDestination*>(info->dest);
    const size_t used = sizeof d->buffer - d->base.free_in_buffer;
    if (used && !orvo::files::WriteAll(d->fd, d->buffer, used)) {
        d->failed = true;
        info->err->error_exit(reinterpret_cast<j_common_ptr>(info));
    }
}

// Where EncodeRows puts the bytes: memory (`out`, `size`) or a file.
struct Target {
    unsigned char** out = nullptr;
    unsigned long* size = nullptr;
    FileDestination* file = nullptr;
};

// Kept apart from the callers so that nothing with a destructor lives in
// the frame that longjmp returns to.
int EncodeRows(const Rows& in, int quality, const Target& target) {
    jpeg_compress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnJpegError;
    errors.base.emit_message = Silence;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        return target.file && target.file->failed ? kJpegFileError : kJpegEncodeFailed;
    }
    jpeg_create_compress(&info);
    if (target.file) {
        target.file->base.init_destination = StartFile;
        target.file->base.empty_output_buffer = FlushFile;
        target.file->base.term_destination = FinishFile;
        info.dest = &target.file->base;
    } else {
        jpeg_mem_dest(&info, target.out, target.size);
    }
    info.image_width = in.width;
    info.image_height = in.height;
    info.input_components = in.components;
    info.in_color_space = in.space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(in.rows[info.next_scanline]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return kJpegOk;
}

int Encode(const Rows& rows, int quality, std::string* bytes) {
    unsigned char* out = nullptr;
    unsigned long size = 0;
    int result = EncodeRows(rows, quality, {&out, &size, nullptr});
    if (result == kJpegOk) bytes->assign(reinterpret_cast<char*>(out), size);
    std::free(out);
    return result;
}

std::vector<const unsigned char*> RowsOf(const DibSection& dib) {
    std::vector<const unsigned char*> rows(static_cast<size_t>(dib.Height()));
    for (size_t y = 0; y < rows.size(); ++y) rows[y] = dib.TopDownRow(static_cast<int32_t>(y));
    return rows;
}

std::vector<const unsigned char*> RowsOf(const Picture& picture) {
    std::vector<const unsigned char*> rows(static_cast<size_t>(picture.Height()));
    const uint32_t* pixels = picture.Pixels();
    for (size_t y = 0; y < rows.size(); ++y) {
        rows[y] = reinterpret_cast<const unsigned char*>(pixels + y * picture.StrideWords());
    }
    return rows;
}

// The bitmap's bytes are blue, green, red; the picture's blue, green, red,
// unused.
Rows Describe(const DibSection& dib, const std::vector<const unsigned char*>& rows) {
    return {rows.data(), static_cast<JDIMENSION>(dib.Width()), static_cast<JDIMENSION>(dib.Height()), JCS_EXT_BGR, 3};
}

Rows Describe(const Picture& picture, const std::vector<const unsigned char*>& rows) {
    return {rows.data(), static_cast<JDIMENSION>(picture.Width()), static_cast<JDIMENSION>(picture.Height()),
            JCS_EXT_BGRX, 4};
}

// Encodes into a private file beside the target and puts it in place whole:
// a replaced file keeps its mode and its access and modification times, a
// new one follows the umask; on failure the old file stays as it was.
int WriteReplacing(const std::string& target, const Rows& rows, int quality) {
    struct stat old {};
    const bool existed = ::stat(target.c_str(), &old) == 0;
    orvo::files::AtomicFile file(target);
    if (!file.ok()) return kJpegInvalidFileName;
    auto destination = std::make_unique<FileDestination>();
    destination->fd = file.fd();
    destination->failed = false;
    const int result = EncodeRows(rows, quality, {nullptr, nullptr, destination.get()});
    if (result != kJpegOk) return result;
    if (existed) {
        const timespec times[2] = {old.st_atim, old.st_mtim};
        ::futimens(file.fd(), times);
    }
    return file.Commit() ? kJpegOk : kJpegFileError;
}

template <typename Source>
bool Save(const Source& source, const std::string& file, int quality, ControlError* error) {
    int result = kJpegOk;
    if (file.empty()) {
        result = kJpegInvalidFileName;
    } else if (source.IsEmpty()) {
        result = kJpegInvalidProperties;
    } else {
        const std::vector<const unsigned char*> rows = RowsOf(source);
        result = WriteReplacing(orvo::paths::MapWindowsPath(file), Describe(source, rows), quality);
    }
    return Reported(error, [result] {
        if (result != kJpegOk) Raise(kErrControl, "Failed to save to JPG " + std::to_string(result), kJpegSource);
    });
}

}  // namespace

int EncodeJpeg(const DibSection& dib, int quality, std::string* bytes) {
    if (dib.IsEmpty()) return kJpegInvalidProperties;
    return Encode(Describe(dib, RowsOf(dib)), quality, bytes);
}

int EncodeJpeg(const Picture& picture, int quality, std::string* bytes) {
    if (picture.IsEmpty()) return kJpegInvalidProperties;
    return Encode(Describe(picture, RowsOf(picture)), quality, bytes);
}

bool SaveJpegFile(const DibSection& dib, const std::string& file, int quality, ControlError* error) {
    return Save(dib, file, quality, error);
}

bool SaveJpegFile(const Picture& picture, const std::string& file, int quality, ControlError* error) {
    return Save(picture, file, quality, error);
}

}  // namespace plenvo
