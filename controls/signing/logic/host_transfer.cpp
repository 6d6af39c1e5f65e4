/*
 * Carries out the control's host copies between the working folder and the host, choosing FTP when
 * transferMethod is 1 and the pscp program otherwise. Each local name first goes through
 * LocalFile, which refuses names that leave the working folder. Remote names come from the
 * caller's argument when GivenRemoteFile accepts it, else from DefaultRemoteFile. Results come
 * back as a TransferAnswer: a plain BOOL, or, for a failed FTP connection or login, an automation
 * error built by Raised.
 */
#include "controls/signing/logic/host_transfer.h"

#include "controls/signing/logic/folder_paths.h"
#include "platform/winapi/process.h"
#include "platform/helpers/text.h"

namespace nimbrex {

using orvo::text::Format;
using orvo::text::TrimRight;

namespace {

const char kHostNameMissing[] = "You must provide a hostname via FTPHostName property to call this method!";
const char kToolbarRemote[] = "/usr/dos/orvotoolbar.dot";

// Automation errors of a failed FTP connection: the internet library's
// numbers for "cannot connect" and "incorrect password".
constexpr int kCannotConnect = 12029;
constexpr int kLoginRefused = 12014;
constexpr int kTimedOut = 12002;

// True only when `c` is present and its first occurrence is not at index 0. For example, "/a"
// gives false for '/'.
bool After(const std::string& text, char c) {
    const size_t at = text.find(c);
    return at != std::string::npos && at > 0;
}

TransferAnswer Raised(const FtpResult& result) {
    TransferAnswer answer;
    answer.raise = true;
    // The login refusal takes precedence over a time-out, and a time-out over the general connect
    // code. A refused login that also timed out therefore reports kLoginRefused.
    answer.code = result.loginRefused ? kLoginRefused : result.timedOut ? kTimedOut : kCannotConnect;
    answer.description = result.error;
    return answer;
}

}  // namespace

// A name such as "docs/a.doc " gives "host:a.doc". "/a.doc" has its only "/" at index 0, so it is
// kept whole and gives "host:/a.doc".
std::string DefaultRemoteFile(const std::string& hostName, const std::string& fileName) {
    std::string base = fileName;
    if (After(fileName, '/')) {
        base = fileName.substr(fileName.rfind('/') + 1);
    } else if (After(fileName, '\\')) {
        base = fileName.substr(fileName.rfind('\\') + 1);
    }
    return hostName + ":" + TrimRight(base);
}

std::optional<std::string> GivenRemoteFile(const std::optional<std::string>& argument) {
    // A missing argument, or one of a single character, falls back to the default remote name.
    if (!argument || argument->size() <= 1) return std::nullopt;
    // "h:f" is accepted, while ":f" and "f" are not.
    if (!After(*argument, ':') && !After(*argument, '\\')) return std::nullopt;
    return TrimRight(*argument);
}

std::vector<std::string> PscpCommand(const NimbrexProperties& p, const std::string& source,
                                     const std::string& destination) {
    // Each value is a separate argument, so names with spaces stay intact.
    return {FileSystemPath(p.installPath) + "/pscp.exe",
            "-2",
            "-P",
            std::to_string(p.port),
            "-batch",
            "-cust",
            std::to_string(p.customerNumber),
            source,
            destination};
}

FtpOptions HostTransfer::OptionsOf() const {
    FtpOptions options;
    options.host = p_->hostName;
    options.port = p_->port;
    options.user = p_->ftpUser;
    options.password = p_->ftpPassword;
    options.passive = p_->isFtpPassive;
    options.ascii = p_->isFtpModeAscii;
    options.timeouts = timeouts_;
    return options;
}

std::optional<std::string> HostTransfer::LocalFile(const std::string& fileName) {
    std::optional<std::string> path = PathInWorkFolder(p_->workFolder, fileName);
    if (!path) {
        status_->Report(
            Format("ERROR: File (%s) refused: the name leads out of the working folder", fileName.c_str()));
    }
    return path;
}

std::optional<int> HostTransfer::RunPscp(const std::string& source, const std::string& destination) {
    orvo::process::StartOptions options;
    options.argv = PscpCommand(*p_, source, destination);
    const orvo::process::StartResult started = orvo::process::Start(options);
    // A start failure returns nothing, and callers then answer false without a status text.
    if (!started.ok()) return std::nullopt;
    return orvo::process::Wait(started.pid, -1).exitCode;
}

TransferAnswer HostTransfer::GetFileFromHost(const std::string& fileName, const std::optional<std::string>& source) {
    if (p_->transferMethod != 1) {
        status_->Report(Format("NOTICE: Retrieving file %s via SSH...", fileName.c_str()));
        // The remote name is worked out before the local check, but nothing is transferred if
        // LocalFile refuses.
        const std::string remote = GivenRemoteFile(source).value_or(DefaultRemoteFile(p_->hostName, fileName));
        const std::optional<std::string> local = LocalFile(fileName);
        if (!local) return TransferAnswer::Bool(false);
        status_->Trace(Format("GetFileFromHost %s", fileName.c_str()));
        const std::optional<int> status = RunPscp(remote, *local);
        if (!status) return TransferAnswer::Bool(false);
        if (*status != 0) {
            status_->Report(
                Format("ERROR: SSH file (%s) RECEIVE failed with exit status %d", fileName.c_str(), *status));
            return TransferAnswer::Bool(false);
        }
        status_->Report(Format("NOTICE: SSH file (%s) RECEIVE complete.", fileName.c_str()));
        return TransferAnswer::Bool(true);
    }
    status_->Report(Format("NOTICE: Retrieving file %s via FTP...", fileName.c_str()));
    if (p_->hostName.empty()) {
        status_->Report(kHostNameMissing);
        return TransferAnswer::Bool(false);
    }
    const std::optional<std::string> local = LocalFile(fileName);
    if (!local) return TransferAnswer::Bool(false);
    // The page's FileName goes to the server unchanged as the remote name, while the local side is
    // its working-folder path.
    const FtpResult result = FtpGet(OptionsOf(), fileName, *local);
    // Only a failed connection or login is raised as an automation error. A failed copy ends as a
    // false BOOL.
    if (result.outcome == FtpOutcome::ConnectFailed) return Raised(result);
    if (result.timedOut) {
        status_->Report(Format("ERROR: FTP file (%s) RECEIVE stopped: %s", fileName.c_str(), result.error.c_str()));
    }
    // This notice appears whether or not the fetch succeeded; the returned BOOL carries the real
    // outcome.
    status_->Report("NOTICE: Get File From Host Complete.");
    return TransferAnswer::Bool(result.outcome == FtpOutcome::Done);
}

TransferAnswer HostTransfer::SendFileToHost(const std::string& fileName,
                                            const std::optional<std::string>& destination) {
    if (p_->transferMethod != 1) {
        status_->Report(Format("NOTICE: Sending file %s via SSH...", fileName.c_str()));
        const std::optional<std::string> local = LocalFile(fileName);
        if (!local) return TransferAnswer::Bool(false);
        const std::string remote =
            GivenRemoteFile(destination).value_or(DefaultRemoteFile(p_->hostName, fileName));
        const std::optional<int> status = RunPscp(*local, remote);
        if (!status) return TransferAnswer::Bool(false);
        if (*status != 0) {
            // With ignoreSendFileErrors set, a nonzero exit status counts as success and nothing
            // is reported.
            if (p_->ignoreSendFileErrors) return TransferAnswer::Bool(true);
            status_->Report(
                Format("ERROR: SSH file (%s) SEND failed with exit status %d", fileName.c_str(), *status));
            return TransferAnswer::Bool(false);
        }
        status_->Report("NOTICE: Send File To Host Complete.");
        return TransferAnswer::Bool(true);
    }
    // Unlike the fetch, the missing-host check comes before the notice, so no "Sending" line
    // appears for that case.
    if (p_->hostName.empty()) {
        status_->Report(kHostNameMissing);
        return TransferAnswer::Bool(false);
    }
    status_->Report(Format("NOTICE: Sending file %s via FTP...", fileName.c_str()));
    const std::optional<std::string> local = LocalFile(fileName);
    if (!local) return TransferAnswer::Bool(false);
    // The upload is opened without following links, so a link in the working folder is not sent.
    const FtpResult result = FtpPut(OptionsOf(), *local, fileName);
    if (result.outcome == FtpOutcome::ConnectFailed) return Raised(result);
    if (result.timedOut) {
        status_->Report(Format("ERROR: FTP file (%s) SEND stopped: %s", fileName.c_str(), result.error.c_str()));
    }
    status_->Report("NOTICE: Send File To Host Complete.");
    return TransferAnswer::Bool(result.outcome == FtpOutcome::Done);
}

TransferAnswer HostTransfer::GetToolbar() {
    const std::optional<std::string> local = LocalFile("orvotoolbar.dot");
    if (!local) return TransferAnswer::Bool(false);
    // The template always goes by SSH, whatever transferMethod is, from the fixed remote path to
    // the working folder's "orvotoolbar.dot".
    const std::optional<int> status = RunPscp(p_->hostName + ":" + kToolbarRemote, *local);
    if (!status) return TransferAnswer::Bool(false);
    if (*status != 0) {
        status_->Report(Format("ERROR: SSH TOOLBAR retrieve failed with exit status %d", *status));
        return TransferAnswer::Bool(false);
    }
    status_->Report("NOTICE: Toolbar retrieve complete.");
    return TransferAnswer::Bool(true);
}

}  // namespace nimbrex
