/*
 * Resolves the install and working folders from the registry with fixed fallbacks, and does the
 * control's file work in the working folder. That work is removing and appending to files, reading
 * INI settings, and purging old files from a temp folder. Names are checked with PathInWorkFolder
 * before use, and opens add O_NOFOLLOW so a symbolic link is refused. Failures, apart from
 * RemoveFile's, are reported through the status report as text for the page, and the purge also
 * reports a notice of what it deleted.
 */
#include "controls/signing/logic/work_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/helpers/files.h"
#include "platform/winapi/private_profile.h"
#include "platform/winapi/registry.h"
#include "platform/winapi/temp_files.h"
#include "platform/helpers/text.h"

namespace nimbrex {

using orvo::text::Format;

const char kTarselKey[] = "Software\\Orvo\\Tarsel";
const char kDefaultInstallPath[] = "C:\\Program Files\\Orvo\\Tarsel";

namespace {

// A registry value as the control reads it: a string of at most 260 bytes
// (a longer one does not fit the buffer and reads as missing).
bool ReadTarselValue(orvo::reg::Hive hive, const char* name, std::string* value) {
    const auto text = orvo::reg::GetString(hive, kTarselKey, name);
    // A value of 260 bytes or more counts as missing and leaves the current value in place.
    if (!text || text->size() >= 260) return false;
    *value = *text;
    return true;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

ResolvedFolders ResolveWorkFolder() {
    ResolvedFolders folders;
    folders.installPath = kDefaultInstallPath;
    // The current user is read first, then the local machine: a local-machine value, when present,
    // wins because it is read last.
    for (auto hive : {orvo::reg::Hive::CurrentUser, orvo::reg::Hive::LocalMachine}) {
        ReadTarselValue(hive, "InstallPath", &folders.installPath);
    }
    folders.workFolder = SystemTempFolder();
    for (auto hive : {orvo::reg::Hive::CurrentUser, orvo::reg::Hive::LocalMachine}) {
        ReadTarselValue(hive, "TarselTemp", &folders.workFolder);
    }
    const char last = folders.workFolder.empty() ? '\0' : folders.workFolder.back();
    if (last == '\\' || last == '/') folders.workFolder.pop_back();
    return folders;
}

std::string SystemTempFolder() {
    std::string folder = orvo::temp::TempFolder();
    // Only a folder longer than one character is trimmed, so a root "/" stays as it is.
    if (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    return folder;
}

bool WorkFolderFiles::RemoveFile(const std::string& workFolder, const std::string& fileName) {
    const std::optional<std::string> path = PathInWorkFolder(workFolder, fileName, true);
    // Gives false without any report when the name does not resolve inside the folder or the
    // unlink fails.
    return path && ::unlink(path->c_str()) == 0;
}

bool WorkFolderFiles::WriteToFile(const std::string& workFolder, const std::string& fileName,
                                  const std::string& line, bool dosFormat) {
    // The joined name is used only in messages; the open uses the checked path.
    const std::string path = JoinName(workFolder, fileName);
    auto fail = [&](const std::string& cause) {
        status_->Report("Error: WriteToFile method: unable to open file (" + path + ") " + cause);
        return false;
    };
    const std::optional<std::string> file = PathInWorkFolder(workFolder, fileName);
    if (!file) return fail("the name leads out of the working folder");
    // O_NOFOLLOW: a link put in place after the check is refused as well.
    const int fd = ::open(file->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return fail(errno == ELOOP ? "the file is a symbolic link" : std::strerror(errno));
    if (!orvo::files::WriteAll(fd, line + (dosFormat ? "\r\n" : "\n"))) {
        // errno is saved before close, which could overwrite it.
        const std::string cause = std::strerror(errno);
        ::close(fd);
        return fail(cause);
    }
    // A failed close is reported like a failed write.
    if (::close(fd) != 0) return fail(std::strerror(errno));
    return true;
}

bool WorkFolderFiles::ReadIniSettings(const std::string& workFolder, const std::string& fileName,
                                      IniSettings* settings) {
    const std::string path = JoinName(workFolder, fileName);
    const std::string file = PathInWorkFolder(workFolder, fileName).value_or("");
    // A name that does not resolve gives an empty path and ends in the missing-file report.
    const int fd = file.empty() ? -1 : ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    // Only a regular file is read, so a folder or a device is reported as missing.
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) ::close(fd);
        status_->Report("Missing INI File: " + path);
        return false;
    }
    ::close(fd);
    // Missing keys give HOST "", PORT 21 and CUSTOMER 0.
    settings->host = orvo::ini::ReadProfileString("FTP", "HOST", "", file, 100);
    settings->port = orvo::ini::GetPrivateProfileInt("FTP", "PORT", 21, file);
    settings->customer = orvo::ini::GetPrivateProfileInt("GENERAL", "CUSTOMER", 0, file);
    return true;
}

bool WorkFolderFiles::IsPurgeCandidate(const std::string& name) {
    // A candidate starts with a capital 'A' or ends in ".log", case-sensitively: "a.txt" and
    // "x.LOG" are left alone.
    const bool endsLog = name.size() >= 4 && name.compare(name.size() - 4, 4, ".log") == 0;
    return (!name.empty() && name[0] == 'A') || endsLog;
}

bool WorkFolderFiles::IsPurgeFolder(const std::string& folder) {
    // The last part must be "temp" or "Temp": "/var/temp" passes, while "/var/tmp" and "/x/TEMP"
    // do not.
    if (folder.size() < 5) return false;
    const std::string tail = folder.substr(folder.size() - 5);
    return tail == "/temp" || tail == "/Temp" || tail == "\\temp" || tail == "\\Temp";
}

bool WorkFolderFiles::PurgeTempFiles(const std::string& folder, std::time_t now) {
    return Purge(folder, true, now);
}

bool WorkFolderFiles::PurgeTempFilesNow(const std::string& folder) { return Purge(folder, false, 0); }

bool WorkFolderFiles::Purge(const std::string& folder, bool byAge, std::time_t now) {
    if (!IsPurgeFolder(folder)) {
        status_->Report("Purge failed, invalid directory: " + folder);
        return false;
    }
    // Only a real folder: a link in its place would purge wherever it points.
    const std::string fsFolder = FileSystemPath(folder);
    const int dirFd = ::open(fsFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // A link or a non-folder is refused; any other open failure, such as a missing folder, counts
    // as success.
    if (dirFd < 0 && (errno == ELOOP || errno == ENOTDIR)) {
        status_->Report("Purge failed, invalid directory: " + folder);
        return false;
    }
    if (dirFd < 0) return true;  // nothing there to purge
    std::unique_ptr<DIR, DirCloser> dir(::fdopendir(dirFd));
    // If fdopendir fails, the descriptor is closed here and the loop is skipped; otherwise closing
    // the directory stream also closes it.
    if (!dir) ::close(dirFd);
    int count = 0;
    while (dir) {
        const dirent* entry = ::readdir(dir.get());
        if (!entry) break;
        const std::string name = entry->d_name;
        // This also skips "." and "..", which neither start with 'A' nor end in ".log".
        if (!IsPurgeCandidate(name)) continue;
        // Never a link (nor what it names). A folder is not emptied: its
        // delete fails below and is reported like any other.
        struct stat st {};
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // Only the by-age purge reports a failed status read.
            if (byAge) status_->Report("ERROR: Purge error, could retrieve file status for file :" + name);
            continue;
        }
        // Links, which the status read does not follow, are skipped along with devices and
        // sockets.
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
        if (byAge) {
            // No settable creation time here: a file's age is its last change.
            const long long hours = (static_cast<long long>(now) - st.st_mtime) / 3600;
            if (hours <= 24) continue;
        }
        // Counted first and taken back on failure, so only files actually deleted are counted.
        ++count;
        if (::unlinkat(dirFd, name.c_str(), 0) != 0) {
            --count;
            status_->Report(std::string(byAge ? "ERROR:Purge error" : "ERROR:PurgeNow error") +
                            ", could not delete file:\n" + folder + "/" + name);
        }
    }
    // The notice is sent only when something was deleted.
    if (count > 0) status_->Report(Format("NOTICE: Purged %d files...", count));
    // Answers true even when some deletes failed; each of those was reported separately.
    return true;
}

}  // namespace nimbrex
