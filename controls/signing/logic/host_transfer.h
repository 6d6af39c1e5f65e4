// Copies between the working folder and the host: by FTP (TransferMethod
// 1) or by the SSH copy program "pscp.exe" in InstallPath (any other
// value), and the toolbar template, always by SSH copy.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "controls/signing/logic/ftp_transfer.h"
#include "controls/signing/logic/nimbrex_properties.h"
#include "controls/signing/logic/nimbrex_status.h"

namespace nimbrex {

// The name rules. "\" and "/" stay apart: "\" marks a Windows-style name,
// "/" a host or local folder; neither is read as the other.
// The local file is always the working folder's file FileName (see
// PathInWorkFolder): a page never reaches a file outside that folder.
// HostName, ":" and the base name (after the last "/" when the first "/"
// comes after the first character, else after the last "\" likewise),
// trailing white space removed.
std::string DefaultRemoteFile(const std::string& hostName, const std::string& fileName);
// The caller's second argument when it is a string of more than one
// character whose first ":" or "\" comes after its first character,
// trailing white space removed; nothing otherwise.
std::optional<std::string> GivenRemoteFile(const std::optional<std::string>& argument);

// The SSH copy program and its arguments, each value one argument.
std::vector<std::string> PscpCommand(const NimbrexProperties& properties, const std::string& source,
                                     const std::string& destination);

// What a transfer method answers: its BOOL, or an automation error raised
// to the caller (an FTP connection or login that failed).
struct TransferAnswer {
    bool ok = false;
    bool raise = false;
    int code = 0;
    std::string description;

    static TransferAnswer Bool(bool value) { return {value, false, 0, {}}; }
};

class HostTransfer {
public:
    HostTransfer(NimbrexProperties* properties, StatusReport* status) : p_(properties), status_(status) {}

    TransferAnswer GetFileFromHost(const std::string& fileName, const std::optional<std::string>& source);
    TransferAnswer SendFileToHost(const std::string& fileName, const std::optional<std::string>& destination);
    TransferAnswer GetToolbar();

    // The FTP method's waits (the defaults of FtpTimeouts unless set).
    void SetFtpTimeouts(const FtpTimeouts& timeouts) { timeouts_ = timeouts; }

private:
    // The local file, or nothing (with the refusal's text) when the name
    // leads out of the working folder.
    std::optional<std::string> LocalFile(const std::string& fileName);
    FtpOptions OptionsOf() const;

    // The program's exit status, or nothing when it could not be started.
    std::optional<int> RunPscp(const std::string& source, const std::string& destination);

    NimbrexProperties* p_;
    StatusReport* status_;
    FtpTimeouts timeouts_;
};

}  // namespace nimbrex
