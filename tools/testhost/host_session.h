// One client connection to the test host, from the greeting to the close.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>

#include "host_record.h"
#include "scenario.h"

struct HostContext {
    Scenario scenario;
    HostRecord record;
    std::atomic<int> connections{0};
    // user -> password; empty: every login is accepted.
    std::mutex usersLock;
    std::map<std::string, std::string> users;
};

void ServeConnection(HostContext& context, int fd, int number);
