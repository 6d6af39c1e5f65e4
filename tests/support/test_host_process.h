// The project's test host (tools/testhost) as a child process of a test.
#pragma once

#include <sys/types.h>

#include <string>

namespace orvo::test {

class TestHostProcess {
public:
    TestHostProcess() = default;
    ~TestHostProcess() { Stop(); }
    TestHostProcess(const TestHostProcess&) = delete;
    TestHostProcess& operator=(const TestHostProcess&) = delete;

    // Writes the scenario text into a fresh folder, starts the host with its
    // record beside it and reads the port from the line it prints once it
    // listens. False when it did not come up. A running host is stopped first.
    bool Start(const std::string& scenario);
    void Stop();

    int Port() const { return port_; }
    const std::string& RecordPath() const { return record_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string record_;
};

}  // namespace orvo::test
