/*
 * Runs the testhost tool as a child process. Start writes the scenario into a fresh folder, spawns
 * the tool with its stdout piped back, and reads the port from the first line it prints. Stop
 * sends SIGTERM and reaps it; the destructor calls Stop as well.
 */
#include "test_host_process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "test_env.h"

extern char** environ;

namespace orvo::test {

bool TestHostProcess::Start(const std::string& scenario) {
    Stop();
    const std::string folder = MakeTempFolder("host");
    const std::string scenarioPath = folder + "/scenario.txt";
    record_ = folder + "/record.jsonl";
    port_ = 0;
    WriteFile(scenarioPath, scenario);

    int out[2];
    if (::pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> args = {std::string(ORVO_BIN_DIR) + "/testhost", "--scenario", scenarioPath, "--record",
                                     record_};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // posix_spawn does no PATH search, so the full path under ORVO_BIN_DIR is needed.
    const int spawned = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        pid_ = -1;
        return false;
    }
    // "testhost listening on 127.0.0.2:PORT"
    std::string line;
    char c;
    pollfd p{out[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos && ::poll(&p, 1, 10000) > 0 && ::read(out[0], &c, 1) == 1) line += c;
    ::close(out[0]);
    const size_t colon = line.rfind(':');
    port_ = colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
    return port_ > 0;
}

void TestHostProcess::Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

}  // namespace orvo::test
