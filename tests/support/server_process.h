// A server program that a test starts on loopback: started as an argv,
// waited for until it greets on its port, and stopped by its pid.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace orvo::test {

// Starts `args` (stdout and stderr appended to `outputLog` unless it is
// empty; "NAME=value" entries of `environment` set over the inherited
// environment) and waits up to 20 s until a connection to
// 127.0.0.1:`port` reads `greeting` first. False with `error` when the
// program could not start, ended first (with `logToShow`'s text) or never
// greeted (it is stopped).
bool StartServer(const std::vector<std::string>& args, const std::string& outputLog, int port,
                 const std::string& greeting, const std::string& logToShow, pid_t* pid, std::string* error,
                 const std::vector<std::string>& environment = {});

// SIGTERM and wait; nothing when *pid is not a running server.
void StopServer(pid_t* pid);

// True when a connection to 127.0.0.1:`port` reads `greeting` first.
bool LoopbackGreets(int port, const std::string& greeting);

// A loopback port that nothing listened on a moment ago.
int FreeLoopbackPort();

}  // namespace orvo::test
