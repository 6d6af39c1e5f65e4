/*
 * Decides whether this workstation may connect under the host's settings, and answers two system
 * questions whose answers are kept for the whole process. Check reads the server settings and
 * refuses a disabled host or a missing EFS capability, posting EVT_PCRC_RESPONSE when asked to.
 * TestEfs encrypts a throwaway temporary file once. IsFipsMode reads registry policy values once,
 * under a mutex. ResetKeptAnswers clears both kept answers for tests.
 */
#include "launcher/connection/pc_requirements_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include "launcher/app/connection_files.h"
#include "launcher/app/event_target_handler.h"
#include "launcher/app/events.h"
#include "launcher/app/runner_options.h"
#include "platform/winapi/debug_output.h"
#include "platform/winapi/efs.h"
#include "platform/helpers/files.h"
#include "platform/winapi/registry.h"
#include "platform/winapi/temp_files.h"

namespace {

// Computed at first use and kept for the run; only the GUI thread checks.
struct KeptAnswer {
    bool tested = false;
    bool result = false;
};

KeptAnswer g_efs;
KeptAnswer g_fips;
std::mutex g_fipsLock;

constexpr const char* kFipsPolicyKey = "System\\CurrentControlSet\\Control\\Lsa\\FIPSAlgorithmPolicy";
constexpr const char* kLsaKey = "System\\CurrentControlSet\\Control\\Lsa\\";
constexpr const char* kNoRegKey = "SOFTWARE\\Orvo\\CLIENT\\NoReg";

}  // namespace

const char* const PcRequirementsCheck::kHostDisabledText = "This server has been disabled.";
const char* const PcRequirementsCheck::kEfsRequiredText =
    "This server requires that your device has EFS encryption enabled to connect.";

PcRequirementsCheck::PcRequirementsCheck(uint32_t targetId, RunnerOptions* options)
    : targetId_(targetId), options_(options) {}

bool PcRequirementsCheck::Check(bool report) {
    // Without options the workstation is refused; without server settings there is nothing to
    // enforce.
    if (!options_) return false;
    const ServerSettings* settings = options_->GetServerSettings();
    if (!settings) return true;
    if (!settings->enabled) {
        if (report) PostResponse(kHostDisabled, kHostDisabledText);
        return false;
    }
    if (!settings->efs_required) return true;
    if (TestEfs()) return true;
    if (report) PostResponse(kEfsRequired, kEfsRequiredText);
    return false;
}

void PcRequirementsCheck::PostResponse(int code, const std::string& text) {
    // The result is posted by target id, not to an object, so it goes to whatever that id names
    // when it is delivered.
    EventTargetHandler::PostResult(targetId_, EVT_PCRC_RESPONSE, code, text);
}

bool PcRequirementsCheck::TestEfs() {
    if (g_efs.tested) return g_efs.result;
    // The answer is marked tested before the work starts, so a failed test is kept as false and
    // never retried.
    g_efs = {true, false};

    // mkstemp rewrites the trailing XXXXXX in place, so it needs a writable, NUL-terminated copy
    // of the pattern.
    std::string pattern = orvo::temp::TempFolder() + "encXXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    std::string path(name.data());
    if (fd >= 0) {
        (void)!write(fd, "test", 4);
        close(fd);
    }
    if (fd < 0 || !orvo::files::Exists(path, true)) {
        orvo::debug::Output("EFS ERROR: could not create testfile " + path + " to validate cipher\n");
        return false;
    }
    bool encrypted = orvo::efs::Encrypt(path);
    // The test file is removed whether or not encryption worked; its path is still used in the log
    // line below.
    unlink(path.c_str());
    if (!encrypted) {
        orvo::debug::Output("EFS ERROR: could not validate cipher on testfile " + path + " (return=0)\n");
        return false;
    }
    g_efs.result = true;
    return true;
}

bool PcRequirementsCheck::IsFipsMode() {
    std::lock_guard<std::mutex> guard(g_fipsLock);
    if (g_fips.tested) return g_fips.result;
    g_fips = {true, false};
    // With NoReg the registry is not read and FIPS counts as off, for this
    // and every later call of the run alike.
    if (HasNoRegKey()) return false;

    using orvo::reg::Hive;
    // The Enabled value under the policy key decides when present; the older Lsa value is read
    // only when it is absent, and with neither value FIPS stays off. Any value above 0 counts as
    // on.
    if (auto enabled = orvo::reg::GetDWord(Hive::LocalMachine, kFipsPolicyKey, "Enabled")) {
        g_fips.result = *enabled > 0;
    } else if (auto older = orvo::reg::GetDWord(Hive::LocalMachine, kLsaKey, "FIPSAlgorithmPolicy")) {
        g_fips.result = *older > 0;
    }
    return g_fips.result;
}

bool PcRequirementsCheck::HasNoRegKey() {
    return orvo::reg::KeyExists(orvo::reg::Hive::CurrentUser, kNoRegKey);
}

void PcRequirementsCheck::ResetKeptAnswers() {
    g_efs = {};
    std::lock_guard<std::mutex> guard(g_fipsLock);
    g_fips = {};
}

void InstallFipsModeQuery() {
    // A check built without options is enough, because IsFipsMode uses only the shared kept answer
    // and the registry.
    SetFipsModeQuery([] { return PcRequirementsCheck(0, nullptr).IsFipsMode(); });
}
