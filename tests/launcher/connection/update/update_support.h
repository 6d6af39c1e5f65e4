// Shared pieces of the update tests: the test host as a child process with
// its record, and a target that collects the updater's reports.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "launcher/app/events.h"
#include "support/test_host_process.h"

namespace update_test {

// Delivers every queued event on this thread.
void DeliverPending();

class TestHost {
public:
    // Serves `files` with the scenario text (a cipher pair and the record
    // are added); false when it did not come up.
    bool Start(const std::string& files, const std::string& scenario = std::string());
    void Stop() { process_.Stop(); }

    int Port() const { return process_.Port(); }
    static const char* Address() { return "127.0.0.2"; }

    // The names of the host's "fetch" events, in the order it read them.
    std::vector<std::string> Fetches() const;

private:
    std::vector<std::string> RecordLines() const;
    orvo::test::TestHostProcess process_;
};

// Collects EVT_RESOURCE_UPDATER_RESPONSE reports in order.
class ReportCollector : public EventTarget {
public:
    ReportCollector();
    ~ReportCollector();

    void OnEvent(Event& event) override;

    uint32_t Id() const { return id_; }
    // Delivers events until a report of one of `codes` has come after the
    // first `from` reports, or the bound (against a hang) runs out.
    // `meanwhile` runs between deliveries (the GUI thread is free then).
    bool WaitForAny(const std::vector<int>& codes, size_t from = 0, int seconds = 60,
                    const std::function<void()>& meanwhile = {});
    std::vector<int> Codes() const;

    std::vector<std::pair<int, std::string>> reports;

private:
    uint32_t id_;
};

}  // namespace update_test
