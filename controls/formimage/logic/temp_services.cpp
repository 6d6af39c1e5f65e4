/*
 * Makes temporary file names through the platform's GetTempFileName in the user's temp folder, and
 * deletes files by Windows-style paths after mapping them to local ones. TempFile and
 * ApiTempFileName both cut the returned name at its first NUL.
 */
#include "controls/formimage/logic/temp_services.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/helpers/paths.h"
#include "platform/winapi/temp_files.h"

namespace plenvo {

namespace {

bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

std::string TempDir() { return orvo::temp::TempFolder(); }

std::string TempFile(bool create, const std::optional<std::string>& prefix,
                     const std::optional<std::string>& folder, const std::function<void()>& yield) {
    std::string name;
    orvo::temp::GetTempFileName(folder.value_or(TempDir()), prefix.value_or("tmp"), 0, &name);
    name = name.substr(0, name.find('\0'));
    if (!create && !name.empty()) {
        const std::string path = orvo::paths::MapWindowsPath(name);
        ::unlink(path.c_str());
        // Waits for the unlink to take effect: yield runs only while the path still exists, at
        // most 100 times, and lstat counts a dangling symlink as existing.
        for (int i = 0; i < 100 && Exists(path); ++i) {
            if (yield) yield();
        }
    }
    return name;
}

bool RemoveFile(const std::string& file) {
    ::unlink(orvo::paths::MapWindowsPath(file).c_str());
    return false;
}

std::string ApiTempPath() { return orvo::temp::TempFolder(); }

std::string ApiTempFileName() {
    std::string name;
    if (orvo::temp::GetTempFileName(ApiTempPath(), "vbn", 0, &name) == 0) return "";
    name = name.substr(0, name.find('\0'));
    ::unlink(orvo::paths::MapWindowsPath(name).c_str());
    return name;
}

}  // namespace plenvo
