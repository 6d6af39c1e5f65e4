// The control's exposed properties and the members its operations share,
// with their defaults after construction.
#pragma once

#include <cstdint>
#include <string>

namespace nimbrex {

struct NimbrexProperties {
    std::string installPath;  // folder of "pscp.exe"
    bool isFtpPassive = true;
    std::string hostName;
    int32_t port = 22;
    std::string lastErrorMsg;
    bool isFtpModeAscii = false;
    int32_t customerNumber = 0;
    std::string version = "0.0";
    int32_t transferMethod = 0;  // 1: FTP; any other value: SSH copy
    std::string passphrase;      // Base64
    std::string editNote1;
    std::string editNote2;
    std::string editNote3;
    std::string editNote4;
    std::string ubl;
    bool debug = false;
    std::string newPassphrase;  // Base64
    bool disableDoneListEvent = false;
    bool ignoreSendFileErrors = false;

    std::string workFolder;
    std::string ftpUser = "webuser";
    std::string ftpPassword;
};

}  // namespace nimbrex
