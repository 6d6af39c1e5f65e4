// Shared pieces of the update tests and the benchmark: the toolkit, the test
// host as a child process with its record, and a target that collects the
// updater's reports.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <wx/event.h>

namespace update_test {

// wx once per process; delivers every queued event on this thread.
void EnsureToolkit();
void DeliverPending();

class TestHost {
public:
    TestHost() = default;
    ~TestHost() { Stop(); }
    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    // Serves `files` with the scenario text (a cipher pair and the record
    // are added); false when it did not come up.
    bool Start(const std::string& files, const std::string& scenario = std::string());
    void Stop();

    int Port() const { return port_; }
    static const char* Address() { return "127.0.0.2"; }

    // The names of the host's "fetch" events, in the order it read them.
    std::vector<std::string> Fetches() const;

private:
    std::vector<std::string> RecordLines() const;
    pid_t pid_ = -1;
    int port_ = 0;
    std::string record_;
};

// Collects EVT_RESOURCE_UPDATER_RESPONSE reports in order.
class ReportCollector : public wxEvtHandler {
public:
    ReportCollector();
    ~ReportCollector() override;

    uint32_t Id() const { return id_; }
    // Delivers events until a report of one of `codes` has come after the
    // first `from` reports, or the bound (against a hang) runs out.
    bool WaitForAny(const std::vector<int>& codes, size_t from = 0, int seconds = 60);
    std::vector<int> Codes() const;

    std::vector<std::pair<int, std::string>> reports;

private:
    uint32_t id_;
};

}  // namespace update_test
