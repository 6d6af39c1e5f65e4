/*
 * Helpers for the update tests: TestHost starts a host process from a scenario text and reads back
 * the lines it records, and Fetches pulls the fetched names out of them. ReportCollector registers
 * itself with EventTargetHandler when built and unregisters when destroyed, so it must not outlive
 * the handler's use. While it exists it gathers the code and text of each resource-updater
 * response. WaitForAny pumps pending events, runs an optional callback and scans the reports
 * gathered so far for any wanted code until a deadline.
 */
#include "update_support.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "launcher/app/event_target_handler.h"
#include "launcher/app/events.h"

namespace update_test {

void DeliverPending() { EventTargetHandler::DeliverPending(); }

bool TestHost::Start(const std::string& files, const std::string& scenario) {
    // File connections carry plain payloads; the pair only lets the host start.
    return process_.Start(scenario + "\ncipher_key = UpdateTestKey-16\ncipher_iv = UpdIV-08\nfiles = " + files + "\n");
}

std::vector<std::string> TestHost::RecordLines() const {
    std::vector<std::string> lines;
    std::ifstream in(process_.RecordPath());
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
        // If the closing quote is missing, find returns npos and substr takes the rest of the
        // line.
        names.push_back(line.substr(start, line.find('"', start) - start));
    }
    return names;
}

ReportCollector::ReportCollector() : id_(EventTargetHandler::Register(this)) {}

void ReportCollector::OnEvent(Event& event) {
    // Events of any other kind are ignored.
    if (event.kind == EVT_RESOURCE_UPDATER_RESPONSE) reports.emplace_back(event.code, event.text);
}

ReportCollector::~ReportCollector() { EventTargetHandler::Unregister(id_); }

// Only reports from index `from` on are searched, so callers can skip reports already seen. Events
// are delivered and the reports checked before the deadline test, so even a zero timeout makes one
// full check.
bool ReportCollector::WaitForAny(const std::vector<int>& codes, size_t from, int seconds,
                                 const std::function<void()>& meanwhile) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        DeliverPending();
        if (meanwhile) meanwhile();
        for (size_t i = from; i < reports.size(); ++i) {
            if (std::find(codes.begin(), codes.end(), reports[i].first) != codes.end()) return true;
        }
        if (std::chrono::steady_clock::now() > end) return false;
        EventTargetHandler::WaitForPending(2);
    }
}

std::vector<int> ReportCollector::Codes() const {
    std::vector<int> codes;
    for (const auto& report : reports) codes.push_back(report.first);
    return codes;
}

}  // namespace update_test
