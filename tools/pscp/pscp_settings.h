// The settings file "pscp.conf" beside the stand-in: "key = value" lines,
// "#" starts a comment. Keys: user, keyfile (a .ppk without passphrase),
// hostkey (the server's key fingerprint), program (default "pscp"),
// log (default "pscp.log" beside the stand-in).
#pragma once

#include <string>

namespace pscp {

struct Settings {
    std::string user;
    std::string keyFile;
    std::string hostKey;
    std::string program = "pscp";
    std::string log;
};

// False with `why` when the file cannot be read, a line is not "key = value",
// a key is unknown, or user, keyfile or hostkey is missing.
bool LoadSettings(const std::string& path, Settings* settings, std::string* why);

}  // namespace pscp
