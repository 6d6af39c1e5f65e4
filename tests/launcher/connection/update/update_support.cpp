#include "update_support.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "launcher/app/event_target_handler.h"
#include "launcher/app/events.h"
#include "support/test_env.h"

extern char** environ;

namespace update_test {

void EnsureToolkit() {
    static wxInitializer* const toolkit = [] {
        auto* init = new wxInitializer;
        wxSetAssertHandler([](const wxString&, int, const wxString&, const wxString&, const wxString&) {});
        return init;
    }();
    (void)toolkit;
}

void DeliverPending() {
    if (wxTheApp) wxTheApp->ProcessPendingEvents();
}

bool TestHost::Start(const std::string& files, const std::string& scenario) {
    Stop();
    const std::string folder = orvo::test::MakeTempFolder("host");
    const std::string scenarioPath = folder + "/scenario.txt";
    record_ = folder + "/record.jsonl";
    // File connections carry plain payloads; the pair only lets the host start.
    orvo::test::WriteFile(scenarioPath, scenario + "\ncipher_key = UpdateTestKey-16\ncipher_iv = UpdIV-08\nfiles = " +
                                            files + "\n");
    int out[2];
    if (pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> args = {std::string(ORVO_BIN_DIR) + "/testhost", "--scenario", scenarioPath, "--record",
                                     record_};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        pid_ = -1;
        return false;
    }
    // "testhost listening on 127.0.0.2:PORT"
    std::string line;
    char c;
    pollfd p{out[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0 && read(out[0], &c, 1) == 1) line += c;
    close(out[0]);
    const size_t colon = line.rfind(':');
    port_ = colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
    return port_ > 0;
}

void TestHost::Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

std::vector<std::string> TestHost::RecordLines() const {
    std::vector<std::string> lines;
    std::ifstream in(record_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> TestHost::Fetches() const {
    // {"conn":N,"event":"fetch","detail":"NAME"}; names here are plain ASCII.
    const std::string mark = "\"event\":\"fetch\",\"detail\":\"";
    std::vector<std::string> names;
    for (const std::string& line : RecordLines()) {
        const size_t at = line.find(mark);
        if (at == std::string::npos) continue;
        const size_t start = at + mark.size();
        names.push_back(line.substr(start, line.find('"', start) - start));
    }
    return names;
}

ReportCollector::ReportCollector() {
    Bind(EVT_RESOURCE_UPDATER_RESPONSE, [this](wxCommandEvent& event) {
        reports.emplace_back(event.GetInt(), event.GetString().utf8_string());
    });
    id_ = EventTargetHandler::Register(this);
}

ReportCollector::~ReportCollector() { EventTargetHandler::Unregister(id_); }

bool ReportCollector::WaitForAny(const std::vector<int>& codes, size_t from, int seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        DeliverPending();
        for (size_t i = from; i < reports.size(); ++i) {
            if (std::find(codes.begin(), codes.end(), reports[i].first) != codes.end()) return true;
        }
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::vector<int> ReportCollector::Codes() const {
    std::vector<int> codes;
    for (const auto& report : reports) codes.push_back(report.first);
    return codes;
}

}  // namespace update_test
