#include "controls/formimage/logic/jpeg_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include <jpeglib.h>

#include "platform/files.h"
#include "platform/paths.h"

namespace plenvo {

namespace {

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

// Kept apart from EncodeJpeg so that nothing with a destructor lives in the
// frame that longjmp returns to.
int EncodeRows(const Rows& in, int quality, unsigned char** out, unsigned long* size) {
    jpeg_compress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnJpegError;
    errors.base.emit_message = Silence;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        return kJpegEncodeFailed;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, out, size);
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
    int result = EncodeRows(rows, quality, &out, &size);
    if (result == kJpegOk) bytes->assign(reinterpret_cast<char*>(out), size);
    std::free(out);
    return result;
}

int WriteReplacing(const std::string& target, std::string_view bytes) {
    struct stat old {};
    const bool existed = ::stat(target.c_str(), &old) == 0;
    std::string temp = target + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) return kJpegInvalidFileName;
    const std::string tempName(name.data());
    bool ok = orvo::files::WriteAll(fd, bytes.data(), bytes.size());
    ok = ok && ::fchmod(fd, existed ? (old.st_mode & 07777) : 0644) == 0;
    if (ok && existed) {
        const timespec times[2] = {old.st_atim, old.st_mtim};
        ::futimens(fd, times);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(tempName.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(tempName.c_str());
        return kJpegFileError;
    }
    int folder = ::open(orvo::files::FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return kJpegOk;
}

}  // namespace

int EncodeJpeg(const DibSection& dib, int quality, std::string* bytes) {
    if (dib.IsEmpty()) return kJpegInvalidProperties;
    std::vector<const unsigned char*> rows(static_cast<size_t>(dib.Height()));
    for (size_t y = 0; y < rows.size(); ++y) rows[y] = dib.TopDownRow(static_cast<int32_t>(y));
    return Encode({rows.data(), static_cast<JDIMENSION>(dib.Width()), static_cast<JDIMENSION>(dib.Height()),
                   JCS_EXT_BGR, 3},
                  quality, bytes);
}

int EncodeJpeg(const Picture& picture, int quality, std::string* bytes) {
    if (picture.IsEmpty()) return kJpegInvalidProperties;
    std::vector<const unsigned char*> rows(static_cast<size_t>(picture.Height()));
    const uint32_t* pixels = picture.Pixels();
    for (size_t y = 0; y < rows.size(); ++y) {
        rows[y] = reinterpret_cast<const unsigned char*>(pixels + y * picture.StrideWords());
    }
    // The picture's own byte order: blue, green, red, unused.
    return Encode({rows.data(), static_cast<JDIMENSION>(picture.Width()), static_cast<JDIMENSION>(picture.Height()),
                   JCS_EXT_BGRX, 4},
                  quality, bytes);
}

namespace {

bool Save(int result, std::string_view bytes, const std::string& file, JpegError* error) {
    if (result == kJpegOk) result = WriteReplacing(orvo::paths::MapWindowsPath(file), bytes);
    if (result == kJpegOk) return true;
    if (error) {
        error->number = kControlErrorNumber;
        error->source = "Plenvo.mIntelJPEGLibrary";
        error->description = "Failed to save to JPG " + std::to_string(result);
    }
    return false;
}

}  // namespace

bool SaveJpegFile(const DibSection& dib, const std::string& file, int quality, JpegError* error) {
    std::string bytes;
    const int result = file.empty() ? kJpegInvalidFileName : EncodeJpeg(dib, quality, &bytes);
    return Save(result, bytes, file, error);
}

bool SaveJpegFile(const Picture& picture, const std::string& file, int quality, JpegError* error) {
    std::string bytes;
    const int result = file.empty() ? kJpegInvalidFileName : EncodeJpeg(picture, quality, &bytes);
    return Save(result, bytes, file, error);
}

}  // namespace plenvo
