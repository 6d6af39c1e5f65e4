// Starts the client application at the end of a login and watches it: finds
// the executable, builds its arguments, writes a launch token that carries
// the login, starts "<exe> --token N <arguments>" and polls the process every
// 1500 ms (each tick waiting at most 500 ms) until it ends. Every outcome is
// reported to the login form as EVT_CLIENT_EXECUTER_RESPONSE:
//   1 started, -1 start failed, 2 client ended, 3 back to the login form.
// Tests drive the poll with PollExit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "launcher/app/connection.h"
#include "launcher/app/event_timer.h"

class RunnerOptions;

class ClientExecuter {
public:
    static constexpr int kExitPollIntervalMs = 1500;
    static constexpr int kExitPollWaitMs = 500;
    // A client asks for the login form again by ending with this code.
    static constexpr int kBackToLoginExitCode = 998;
    static constexpr int kDefaultHostPort = 4000;

    static constexpr int kStarted = 1;
    static constexpr int kEnded = 2;
    static constexpr int kBackToLogin = 3;
    static constexpr int kStartFailed = -1;

    ClientExecuter(uint32_t targetId, RunnerOptions* options, const Connection& connection, bool localHost,
                   bool startupMode);
    ~ClientExecuter();

    ClientExecuter(const ClientExecuter&) = delete;
    ClientExecuter& operator=(const ClientExecuter&) = delete;

    // Starts the client; with `startExitPoll` the 1500 ms timer watches it.
    bool Execute(bool startExitPoll);

    // Full path of the client executable, or "" (after telling the user).
    std::string FindClientBinary() const;
    // The text after the token number: "" or beginning with a blank.
    std::string BuildClientArguments() const;
    // The number of the token written for the client; 0 when it could not
    // be saved, -1 without options.
    int WriteClientToken();
    // The client's argv: the executable, "--token", the number, then the
    // argument text split as the client's command line would be.
    std::vector<std::string> BuildClientArgv(const std::string& path, int tokenNumber) const;

    void PostResponse(int code, const std::string& text);

    // One tick of the exit poll: waits up to `waitMs` for the client. True
    // when its end was seen now (and code 2 or 3 posted).
    bool PollExit(int waitMs = kExitPollWaitMs);
    void StopExitPoll();

    bool IsRunning() const { return running_; }
    bool IsExitPollActive() const { return timer_.IsRunning(); }

    // The folder of the launcher's executable (default: the running program's).
    void SetLauncherFolder(const std::string& folder) { launcherFolder_ = folder; }

private:
    int pid_ = -1;
    EventTimer timer_;
    uint32_t targetId_;
    RunnerOptions* options_;
    Connection connection_;
    bool running_ = false;
    bool localHost_;
    bool startupMode_;
    std::string launcherFolder_;
};

// The token's "ENV_CLIENT_TIMEZONE": the workstation's zone as an IANA name
// (through the time-zone table), or the zone's own name when the table does
// not know it; "" when there is none.
std::string GetClientTimeZone();

// The token's "ENV_CLIENT_LOCALE": the user's locale as a language tag (en-US).
std::string GetClientLocale();

