/*
 * Picks and creates the folder that PDF output is written into. FindTempPath chooses a per-host
 * path under the profile, the document's folder, or a mapped fixed C:\Orvo folder. It creates each
 * level with CreateTempDirectory, which makes a new folder owner-only and encrypted but leaves any
 * existing path as it is. IsSafeFolderName keeps the host and ubl values from adding or climbing
 * levels.
 */
#include "scanner/core/temp_folder.h"

#include <sys/stat.h>

#include <optional>

#include "platform/winapi/efs.h"
#include "platform/helpers/environment.h"
#include "platform/helpers/paths.h"
#include "scanner/core/imbrel_app.h"

namespace imbrel {

bool IsSafeFolderName(const std::string& name) {
    return orvo::paths::IsPlainFileName(name) && name.find("..") == std::string::npos;
}

bool CreateTempDirectory(const std::string& path) {
    WriteTrace("CImbrelView::CreateTempDirectory");
    WriteTrace("Creating temporary directory: " + path + "\n");
    struct stat info;
    // lstat does not follow links, so any existing entry counts as present: it answers true and is
    // neither checked nor encrypted.
    if (::lstat(path.c_str(), &info) == 0) {
        WriteTrace("Encrypting temporary directory");
        return true;
    }
    // A failed mkdir, or a failed encryption of the new folder, returns false.
    if (::mkdir(path.c_str(), 0700) != 0) return false;
    return orvo::efs::Encrypt(path);
}

std::string FindTempPath() {
    WriteTrace("CImbrelView::FindTempPath");
    const CImbrelApp& app = TheApp();
    const std::optional<std::string> profile = orvo::env::GetVariable("USERPROFILE");
    std::string base;
    if (profile && !app.hostName.empty() && !app.ublValue.empty() && IsSafeFolderName(app.hostName) &&
        IsSafeFolderName(app.ublValue)) {
        std::string level = *profile;
        // The result of each level is ignored; only the final path is returned.
        CreateTempDirectory(level);
        for (const std::string& name : {std::string("orvo"), app.hostName, app.ublValue}) {
            level = orvo::paths::Join(level, name);
            CreateTempDirectory(level);
        }
        base = level;
    } else if (!app.documentPath.empty()) {
        // The document's folder is everything before its last slash: "/doc.pdf" gives "/" and
        // "a/b/doc.pdf" gives "a/b".
        size_t slash = app.documentPath.rfind('/');
        if (slash == std::string::npos)
            base = orvo::paths::MapWindowsPath("C:\\Orvo");  // no folder part
        else
            base = slash == 0 ? "/" : app.documentPath.substr(0, slash);
    } else {
        base = orvo::paths::MapWindowsPath("C:\\Orvo");
    }
    std::string result = orvo::paths::Join(base, "XTD");
    // The drive folder above "C:\Orvo" is no level of ours: made plainly.
    if (base == orvo::paths::MapWindowsPath("C:\\Orvo")) orvo::paths::MakeFolders(base.substr(0, base.rfind('/')));
    // Both base and XTD are created in every branch; their results are not checked.
    CreateTempDirectory(base);
    CreateTempDirectory(result);
    return result;
}

}  // namespace imbrel
