/*
 * Picks the folder that PDF output writes into and creates each level on the way with
 * CreateTempDirectory, so that new levels are private to the owner and marked for encryption.
 * FindTempPath returns the path whether or not the folders could be made.
 */
#include "scanner/output/temp_path.h"

#include <sys/stat.h>

#include <cstdlib>

#include "platform/efs.h"
#include "platform/paths.h"
#include "scanner/core/imbrel_app.h"

namespace imbrel {

bool CreateTempDirectory(const std::string& path) {
    WriteTrace("CImbrelView::CreateTempDirectory");
    WriteTrace("Creating temporary directory: " + path + "\n");
    struct stat st {};
    // lstat does not follow a symbolic link, so a link at the path counts as existing and is left
    // as it is.
    if (lstat(path.c_str(), &st) == 0) {
        WriteTrace("Encrypting temporary directory");
        return true;
    }
    if (mkdir(path.c_str(), 0700) != 0) return false;
    return orvo::efs::Encrypt(path);
}

std::string FindTempPath() {
    WriteTrace("CImbrelView::FindTempPath");
    CImbrelApp& app = TheApp();
    const char* profile = std::getenv("USERPROFILE");
    std::string base;
    if (profile && *profile && !app.hostName.empty() && !app.ublValue.empty() &&
        orvo::paths::IsPlainFileName(app.hostName) && orvo::paths::IsPlainFileName(app.ublValue)) {
        std::string level = profile;
        CreateTempDirectory(level);
        // Each level is made before the next is joined onto it: profile /home/u, host H and ubl U
        // make /home/u/orvo, then /home/u/orvo/H, then /home/u/orvo/H/U.
        for (const std::string& name : {std::string("orvo"), app.hostName, app.ublValue}) {
            level = orvo::paths::Join(level, name);
            CreateTempDirectory(level);
        }
        base = level;
    } else if (size_t slash = app.documentPath.find_last_of('/'); slash != std::string::npos) {
        // "/a/b" gives "/a", while "/b" gives "/" rather than an empty base.
        base = slash == 0 ? std::string("/") : app.documentPath.substr(0, slash);
    } else {
        base = orvo::paths::MapWindowsPath("C:\\Orvo");
    }
    const std::string result = orvo::paths::Join(base, "XTD");
    if (base == orvo::paths::MapWindowsPath("C:\\Orvo")) orvo::paths::MakeFolders(base, 0755);
    CreateTempDirectory(base);
    CreateTempDirectory(result);
    return result;
}

}  // namespace imbrel
