#include "controls/formimage/logic/jpeg_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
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

// Kept apart from EncodeJpeg so that nothing with a destructor lives in the
// frame that longjmp returns to.
int EncodeRows(const DibSection& dib, int quality, unsigned char** out, unsigned long* size) {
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
    info.image_width = static_cast<JDIMENSION>(dib.Width());
    info.image_height = static_cast<JDIMENSION>(dib.Height());
    info.input_components = 3;
    info.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(dib.TopDownRow(static_cast<int32_t>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return kJpegOk;
}

int WriteReplacing(const std::string& target, const std::string& bytes) {
    struct stat old {};
    const bool existed = ::stat(target.c_str(), &old) == 0;
    std::string temp = target + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) return kJpegInvalidFileName;
    const std::string tempName(name.data());
    bool ok = orvo::files::WriteAll(fd, bytes);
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
    unsigned char* out = nullptr;
    unsigned long size = 0;
    int result = EncodeRows(dib, quality, &out, &size);
    if (result == kJpegOk) bytes->assign(reinterpret_cast<char*>(out), size);
    std::free(out);
    return result;
}

bool SaveJpegFile(const DibSection& dib, const std::string& file, int quality, JpegError* error) {
    std::string bytes;
    int result = file.empty() ? kJpegInvalidFileName : EncodeJpeg(dib, quality, &bytes);
    if (result == kJpegOk) result = WriteReplacing(orvo::paths::MapWindowsPath(file), bytes);
    if (result == kJpegOk) return true;
    if (error) {
        error->number = kControlErrorNumber;
        error->source = "Plenvo.mIntelJPEGLibrary";
        error->description = "Failed to save to JPG " + std::to_string(result);
    }
    return false;
}

}  // namespace plenvo
