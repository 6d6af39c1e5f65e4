// Shared pieces of the host-link tests: the cipher set-up, the
// test host as a child process with its record, and a target that collects
// the fetcher's reports.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "launcher/app/events.h"
#include "launcher/connection/payload_spool.h"
#include "support/test_host_process.h"

namespace link_test {

// The pair the tests give both the client (as settings) and the test host.
constexpr const char* kCipherKey = "LinkTestKey-16ch";
constexpr const char* kCipherIv = "LinkIV08";

// The cipher's providers once per process, and the test pair as the site's
// cipher settings (read when the cipher is first used).
void EnsureCipher();

// Delivers every queued event on this thread.
void DeliverPending();

// One line of the test host's record.
struct RecordLine {
    int conn = 0;
    std::string event;  // set for events, empty for frames
    std::string detail;
    std::string dir;    // "in" from the client, "out" to it
    int code = 0;
    int id = 0;
    int marker = 0;
    std::string string1;
    std::string string2;
    std::string payload;
    std::string plain;
    bool decrypted = false;
    size_t payloadLen = 0;
    std::string plainMd5;
};

class TestHost {
public:
    // Starts the host with the scenario text (the cipher pair, files and
    // record are added); false when it did not come up.
    bool Start(const std::string& scenario, const std::string& filesFolder = std::string());
    void Stop() { process_.Stop(); }

    int Port() const { return process_.Port(); }
    std::string Address() const { return "127.0.0.2"; }
    const std::string& RecordPath() const { return process_.RecordPath(); }

    std::vector<RecordLine> Record() const;
    // Frames of one direction on one connection, in order.
    std::vector<RecordLine> Frames(int conn, const std::string& dir) const;
    // Waits (bounded) until the record holds a line that `match` accepts.
    bool WaitFor(const std::function<bool(const RecordLine&)>& match, int seconds = 20) const;

private:
    orvo::test::TestHostProcess process_;
};

// Collects EVT_MANIFEST_FETCHER_RESPONSE reports and socket events in order.
class ReportCollector : public EventTarget {
public:
    ReportCollector();
    ~ReportCollector();

    void OnEvent(Event& event) override;

    uint32_t Id() const { return id_; }
    // Delivers events until `done` holds or the bound runs out.
    bool WaitUntil(const std::function<bool()>& done, int seconds = 20);
    bool WaitForReport(int code, int seconds = 20);
    bool WaitForClosed(int seconds = 20);

    std::vector<std::pair<int, std::string>> reports;  // fetcher reports
    std::vector<int> socketMessages;                   // codes of EVT_CLIENT_SOCKET_MESSAGE
    std::vector<SpoolPtr> spools;                      // files of the messages that streamed one
    std::vector<int> closeReasons;                     // the integer of each EVT_CLIENT_SOCKET_CLOSED
    std::vector<std::string> endReasons;               // the reason text each of them carries
    int closed = 0;
    int connectFailed = 0;

private:
    uint32_t id_;
};

// A port on 127.0.0.2 that nothing listens on.
int UnusedPort();

}  // namespace link_test
