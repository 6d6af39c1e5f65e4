// The control's own secrets: the DES key and IV of the allowed-application
// list and the AES pass phrase and salt of the handed-in password. They
// must equal those of the page's provider; a site replaces them with
// values under HKLM\Software\Orvo\Security, whose defaults are the
// built-in ones.
#pragma once

#include <string>

namespace lanvik {

struct AppListSecret {
    std::string key;  // 8 bytes
    std::string iv;   // 8 bytes
};

struct AuthTokenSecret {
    std::string passphrase;  // 11 characters by default
    std::string salt;        // 8 bytes
};

// Names of the settings (string or binary values of HKLM\Software\Orvo\Security).
extern const char kAppListKeySetting[];
extern const char kAppListIvSetting[];
extern const char kAuthPassphraseSetting[];
extern const char kAuthSaltSetting[];

AppListSecret GetAppListSecret();
AuthTokenSecret GetAuthTokenSecret();

}  // namespace lanvik
