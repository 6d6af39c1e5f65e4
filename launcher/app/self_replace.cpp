/*
 * Carries out self-update in two processes. The running copy checks a fetched file's MD5 against
 * the manifest hash and starts it with "--replace <running path> --waitpid <pid>" plus the hand-on
 * values. That new copy calls FinishReplace, which ends other copies of the target, waits, moves
 * its own executable over the target path and restarts from there. SelfReplaceHandOn carries the
 * work request, session, application texts and environment across both launches.
 */
#include "launcher/app/self_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <strings.h>
#include <thread>

#include "launcher/app/runner_options.h"
#include "platform/helpers/files.h"
#include "platform/helpers/paths.h"
#include "platform/winapi/process.h"

namespace {

// Uppercase hex MD5 of a file, "" when it cannot be read.
std::string FileMd5(const std::string& path) {
    // O_CLOEXEC keeps this descriptor out of the processes started later.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::string();
    // The deleter frees the context on every return path.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) == 1;
    std::vector<unsigned char> buffer(1 << 16);
    // Reads in 64 KiB chunks and retries on EINTR; any other read or digest error leaves ok false,
    // so the result is "".
    while (ok) {
        const ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        ok = EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<size_t>(n)) == 1;
    }
    close(fd);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!ok || EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) return std::string();
    std::string text;
    char hex[3];
    for (unsigned int i = 0; i < length; ++i) {
        // MD5 gives 16 bytes, so the text is 32 uppercase hex digits.
        std::snprintf(hex, sizeof hex, "%02X", digest[i]);
        text += hex;
    }
    return text;
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Canonical(const std::string& path) {
    // realpath allocates the result when given null, so it is freed after copying; an unresolvable
    // path comes back unchanged.
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return path;
    std::string text(resolved);
    std::free(resolved);
    return text;
}

// The kernel keeps only 15 characters of a process name.
bool ProcessNameMatches(const std::string& processName, const std::string& fileName) {
    // A 20-character file name matches a process named by its first 15 characters; shorter names
    // must match exactly.
    return processName == fileName.substr(0, 15);
}

// /proc/PID/exe of a program whose file was replaced or removed ends so.
std::string WithoutDeletedMark(std::string path) {
    const std::string mark = " (deleted)";
    // "/opt/x (deleted)" becomes "/opt/x"; the size test leaves a path that is only the mark
    // unchanged.
    if (path.size() > mark.size() && path.compare(path.size() - mark.size(), mark.size(), mark) == 0) {
        path.resize(path.size() - mark.size());
    }
    return path;
}

// Copy to a private temporary name beside the target, then rename over it
// with the mode of the copy that arrived (it runs).
bool CopyOver(const std::string& source, const std::string& target) {
    const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st {};
    orvo::files::AtomicFile out(target);
    bool ok = fstat(in, &st) == 0 && out.ok();
    std::vector<char> buffer(1 << 16);
    while (ok) {
        const ssize_t n = read(in, buffer.data(), buffer.size());
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        ok = orvo::files::WriteAll(out.fd(), buffer.data(), static_cast<size_t>(n));
    }
    close(in);
    // The mode comes from the source's fstat, masked to permission bits; the source is unlinked
    // only after Commit succeeds, so any failure leaves it in place.
    if (!ok || !out.Commit(st.st_mode & 07777)) return false;
    unlink(source.c_str());
    return true;
}

bool MoveOnce(const std::string& source, const std::string& target) {
    // rename fails with EXDEV across file systems, so only then is the file copied; other errors
    // go back to the caller's retries.
    if (rename(source.c_str(), target.c_str()) == 0) return true;
    if (errno != EXDEV) return false;
    return CopyOver(source, target);
}

}  // namespace

SelfReplaceHandOn HandOnFromOptions(const RunnerOptions* options, const std::string& applicationText,
                                    const std::string& supportedApplicationsText) {
    SelfReplaceHandOn handOn;
    handOn.applicationText = applicationText;
    handOn.supportedApplicationsText = supportedApplicationsText;
    // With null options only the two application texts are handed on.
    if (options) {
        handOn.workRequest = options->GetWR();
        handOn.session = options->GetSession();
        handOn.environment = options->GetEnvironment();
    }
    return handOn;
}

std::vector<std::string> BuildRelaunchArgv(const std::string& fetchedPath, const std::string& runningPath,
                                           int pid, const SelfReplaceHandOn& handOn) {
    // The running path and this pid tell the new copy what to overwrite and whom to wait for; each
    // empty value is left out, and every environment entry gets its own --env in order.
    std::vector<std::string> argv{fetchedPath, "--replace", runningPath, "--waitpid", std::to_string(pid)};
    if (!handOn.workRequest.empty()) argv.insert(argv.end(), {"--wr", handOn.workRequest});
    if (!handOn.session.empty()) argv.insert(argv.end(), {"--session", handOn.session});
    if (!handOn.applicationText.empty()) argv.insert(argv.end(), {"--application", handOn.applicationText});
    if (!handOn.supportedApplicationsText.empty()) {
        argv.insert(argv.end(), {"--supported_applications", handOn.supportedApplicationsText});
    }
    for (const auto& entry : handOn.environment) argv.insert(argv.end(), {"--env", entry});
    return argv;
}

std::vector<std::string> BuildRestartArgv(const std::string& replacePath, const SelfReplaceHandOn& handOn) {
    // Unlike the relaunch, this leaves out --session and --supported_applications.
    std::vector<std::string> argv{replacePath};
    if (!handOn.workRequest.empty()) argv.insert(argv.end(), {"--wr", handOn.workRequest});
    if (!handOn.applicationText.empty()) argv.insert(argv.end(), {"--application", handOn.applicationText});
    for (const auto& entry : handOn.environment) argv.insert(argv.end(), {"--env", entry});
    return argv;
}

RelaunchResult StartFetchedCopy(const std::string& fetchedPath, const std::string& manifestHash,
                                const SelfReplaceHandOn& handOn) {
    // An unreadable file gives an empty digest and counts as a mismatch, so it is never started;
    // the hex comparison ignores case.
    const std::string digest = FileMd5(fetchedPath);
    if (digest.empty() || manifestHash.size() != digest.size() ||
        strcasecmp(digest.c_str(), manifestHash.c_str()) != 0) {
        return RelaunchResult::DigestMismatch;
    }
    orvo::process::StartOptions start;
    start.argv = BuildRelaunchArgv(fetchedPath, orvo::paths::ExecutablePath(), static_cast<int>(getpid()), handOn);
    return orvo::process::Start(start).ok() ? RelaunchResult::Started : RelaunchResult::StartFailed;
}

int TerminateOtherCopies(const std::string& path) {
    const std::string name = BaseName(path);
    // A path without a slash matches on process name alone; otherwise the executable path must
    // also match the canonical target.
    const bool namesOnly = name == path;
    const std::string full = namesOnly ? path : Canonical(path);
    const int self = static_cast<int>(getpid());
    const uid_t user = geteuid();
    int ended = 0;
    for (const auto& process : orvo::process::Snapshot()) {
        // Skips this process and processes of other users.
        if (process.pid == self || process.uid != user) continue;
        if (!ProcessNameMatches(process.name, name)) continue;
        // A process whose executable path is empty is treated as the same file.
        const bool sameFile = namesOnly || process.executable.empty() ||
                              WithoutDeletedMark(process.executable) == full;
        if (sameFile && orvo::process::Terminate(process.pid)) ++ended;
    }
    return ended;
}

bool MoveFileWithRetries(const std::string& source, const std::string& target, int retries, int retrySleepMs) {
    // Attempt 0 plus up to `retries` more, with a sleep between each: retries 3 means 4 attempts
    // and 3 sleeps.
    for (int attempt = 0;; ++attempt) {
        if (MoveOnce(source, target)) return true;
        if (attempt >= retries) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(retrySleepMs));
    }
}

bool FinishReplace(const std::string& replacePath, const SelfReplaceHandOn& handOn, const ReplaceTiming& timing) {
    // Other copies are ended first and given settleMs before the move, so the target can be
    // overwritten; the return value reflects only the restart.
    TerminateOtherCopies(replacePath);
    std::this_thread::sleep_for(std::chrono::milliseconds(timing.settleMs));
    // A failed move is not fatal: the old version at its usual place runs.
    MoveFileWithRetries(orvo::paths::ExecutablePath(), replacePath, timing.retries, timing.retrySleepMs);
    orvo::process::StartOptions start;
    start.argv = BuildRestartArgv(replacePath, handOn);
    return orvo::process::Start(start).ok();
}
