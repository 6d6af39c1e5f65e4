/*
 * Gives each test process fresh temporary roots, plus small file and process helpers.
 * ResetTestEnvironment makes a root with mkdtemp under g_base, a non-empty TMPDIR or /tmp. It
 * marks the root with a locked ".held" file through Hold, records it in g_made for removal at
 * exit, and points HOME, ORVO_ROOT and related variables into it. Its first call also sweeps roots
 * left behind by processes that have ended. MakeTempFolder numbers subfolders under the current
 * root and makes a root first if there is none. RunProgram spawns a program without a shell, feeds
 * its stdin and collects its stdout.
 */
#include "test_env.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/file.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

// The process environment handed to posix_spawnp, so children see the variables
// ResetTestEnvironment sets.
extern char** environ;

namespace orvo::test {

namespace {
// Empty until the first ResetTestEnvironment; MakeTempFolder checks this to make a root on demand.
std::string g_root;
// Never reset, so subfolder numbers keep rising across roots: "host1", then "sshd2".
int g_counter = 0;
// Made on the first ResetTestEnvironment and never deleted; while it is null, neither the sweep
// nor the atexit registration has happened.
std::vector<std::string>* g_made = nullptr;  // every root of this process
std::string g_base;  // where roots are made; empty: TMPDIR or /tmp

// Gives the owner full rights on every folder, including those nftw could not read (FTW_DNR), so
// the next walk can enter and empty them.
int OpenUp(const char* path, const struct stat*, int type, struct FTW*) {
    if (type == FTW_D || type == FTW_DNR) chmod(path, 0700);
    return 0;
}

// Runs in post-order (FTW_DEPTH), so a folder's FTW_DP comes after its contents. Links are
// removed, not followed (FTW_PHYS). Failures are ignored here; RemoveTree checks the result with
// lstat.
int RemoveEntry(const char* path, const struct stat*, int type, struct FTW*) {
    if (type == FTW_DP) {
        rmdir(path);
    } else {
        unlink(path);
    }
    return 0;
}

// A test may leave folders without read, write or search rights: those are
// opened up first (a pass per level of such folders), then all is removed.
void RemoveTree(const std::string& path) {
    // A pass stops as soon as lstat finds the path gone. A walk cannot enter a folder it reopens
    // during that same walk, so each nested level of locked folders needs one more pass. Deeper
    // than four levels, the rest stays.
    for (int pass = 0; pass < 4; ++pass) {
        nftw(path.c_str(), OpenUp, 16, FTW_PHYS);
        nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) return;
    }
}

// Registered with atexit; it unlinks the ".held" file even though this process still holds its
// lock.
void RemoveAllRoots() {
    if (!g_made) return;
    for (const std::string& root : *g_made) RemoveTree(root);
    g_made->clear();
}

// Shared by the names mkdtemp makes and the names the sweep matches; "sizeof - 1" leaves out the
// terminating NUL.
constexpr char kRootPrefix[] = "orvo-test-";
constexpr char kHeld[] = "/.held";
std::string g_heldPath;  // this process's lock file; later roots link to it

// Marks a root as this process's for as long as the process lives, however
// it ends: a ".held" file locked by the process. The file appears already
// locked (renamed or linked into place), so no sweep sees it free.
void Hold(const std::string& folder) {
    const std::string held = folder + kHeld;
    // A hard link shares the first file's inode, and flock locks that inode, so the one open
    // descriptor covers every later root too.
    if (!g_heldPath.empty() && link(g_heldPath.c_str(), held.c_str()) == 0) return;
    // Created and locked under a "-new" name, then renamed, so ".held" never exists unlocked. The
    // sweep opens only ".held".
    const std::string fresh = held + "-new";
    const int fd = open(fresh.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    // Without a marker, sweeps leave the root alone; only this process's exit handler removes it.
    if (fd < 0) return;
    if (flock(fd, LOCK_EX) != 0 || rename(fresh.c_str(), held.c_str()) != 0) {
        unlink(fresh.c_str());
        close(fd);
        return;
    }
    // O_CLOEXEC keeps the descriptor out of spawned children such as sshd, so the lock ends with
    // this process only.
    g_heldPath = held;  // the descriptor stays open until the process ends
}
}  // namespace

// Names are collected first and removed afterwards, so the folder is not changed while readdir
// walks it.
void SweepAbandonedRoots(const std::string& base) {
    std::vector<std::string> roots;
    if (DIR* dir = opendir(base.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            if (std::strncmp(entry->d_name, kRootPrefix, sizeof kRootPrefix - 1) == 0) {
                roots.push_back(base + "/" + entry->d_name);
            }
        }
        closedir(dir);
    }
    for (const std::string& root : roots) {
        const int fd = open((root + kHeld).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;  // unmarked: being made, or not made by this code
        // A non-blocking exclusive lock succeeds only when no living process holds ".held",
        // meaning its owner has ended; a busy lock fails at once instead of waiting.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) RemoveTree(root);
        close(fd);
    }
}

std::string ResetTestEnvironment() {
    const char* tmp = std::getenv("TMPDIR");
    // Precedence: g_base, then TMPDIR, then "/tmp". An empty TMPDIR also falls back to "/tmp".
    const std::string base = g_base.empty() ? std::string(tmp && *tmp ? tmp : "/tmp") : g_base;
    // Only the first call registers the exit clean-up and sweeps the base, before this process has
    // made any root of its own.
    if (!g_made) {
        g_made = new std::vector<std::string>;
        std::atexit(RemoveAllRoots);
        SweepAbandonedRoots(base);
    }
    // mkdtemp replaces the six X's in place, which is why the string's writable buffer is passed.
    std::string buffer = base + "/" + kRootPrefix + "XXXXXX";
    if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
    g_root = buffer;
    Hold(g_root);
    g_made->push_back(g_root);
    setenv("ORVO_TEST_ROOT", g_root.c_str(), 1);  // for a death test's child
    const std::string home = g_root + "/home";
    const std::string root = g_root + "/root";
    mkdir(home.c_str(), 0755);
    mkdir(root.c_str(), 0755);
    setenv("ORVO_ROOT", root.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    setenv("USERPROFILE", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    // Cleared so a value from the calling shell or an earlier test cannot change this test's
    // behaviour.
    for (const char* name : {"ORVO_MSGBOX_LOG", "ORVO_MSGBOX_ANSWERS", "ORVO_DEBUG_OUTPUT", "PROGRAMDATA",
                             "ALLUSERSPROFILE", "ORVO_EFS_FAIL", "ORVO_REG_FAIL_WRITES"}) {
        unsetenv(name);
    }
    return g_root;
}

// Only stores the folder; it takes effect at the next ResetTestEnvironment.
void MakeFoldersInside(const std::string& folder) { g_base = folder; }

const std::string& TestRoot() { return g_root; }

std::string MakeTempFolder(const std::string& hint) {
    if (g_root.empty()) ResetTestEnvironment();
    // For example, hint "sshd" with the counter at 2 gives "<root>/sshd3". The mkdir result is
    // ignored.
    std::string path = g_root + "/" + hint + std::to_string(++g_counter);
    mkdir(path.c_str(), 0755);
    return path;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    // Truncates an existing file; throws when opening or writing fails.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

// A missing file and an empty one both give "".
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// stat follows links, so a dangling link counts as absent.
bool FileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// A fixed seed gives identical bytes on every run. The block holds 2^17 words, which is 1 MiB. For
// 2.5 MiB the writes are 1 MiB, 1 MiB and 0.5 MiB. A size of zero or less gives an empty file and
// true.
bool WriteRandomFile(const std::string& path, long long bytes) {
    std::ofstream out(path, std::ios::binary);
    std::mt19937_64 random(20261214);
    std::vector<uint64_t> block(1 << 17);
    for (long long written = 0; written < bytes && out;) {
        for (uint64_t& word : block) word = random();
        const long long n = std::min<long long>(bytes - written, static_cast<long long>(block.size() * 8));
        out.write(reinterpret_cast<const char*>(block.data()), n);
        written += n;
    }
    return static_cast<bool>(out);
}

// The child's stdin comes from inPipe and its stdout goes to outPipe; stderr is inherited.
// posix_spawnp searches PATH, so bare names like "ls" work. Returns -1 when a pipe or the spawn
// fails.
int RunProgram(const std::vector<std::string>& argv, std::string* out, const std::string& input) {
    int outPipe[2];
    int inPipe[2];
    if (pipe(outPipe) != 0 || pipe(inPipe) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    posix_spawn_file_actions_addclose(&actions, inPipe[1]);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its copies of the child's ends. Otherwise read would never see EOF and the
    // child would never see the end of its input.
    close(outPipe[1]);
    close(inPipe[0]);
    if (rc != 0) {
        close(outPipe[0]);
        close(inPipe[1]);
        return -1;
    }
    if (!input.empty()) {
        ssize_t ignored = write(inPipe[1], input.data(), input.size());
        (void)ignored;
    }
    // Closing the write end gives the child EOF on stdin, even when there is no input.
    close(inPipe[1]);
    std::string collected;
    char buffer[4096];
    ssize_t n;
    while ((n = read(outPipe[0], buffer, sizeof buffer)) > 0) collected.append(buffer, static_cast<size_t>(n));
    close(outPipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (out) *out = collected;
    // A program killed by a signal reports 128 plus the signal, as shells do: SIGKILL (9) gives
    // 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace orvo::test
