// An FTP server of the tests' own, in a thread on 127.0.0.1: it plays a
// well-behaved host or one with a fault on purpose (a greeting that never
// comes, a data connection that stalls after a few bytes, a final reply
// that never comes), or answers every command with the next line of a
// script (fuzzing the client's reply handling). Passive mode only. One
// session at a time; Stop ends a session that is still waiting.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvo::test {

class ScriptedFtpServer {
public:
    enum class Fault {
        None,
        SilentGreeting,  // accepts, then says nothing
        StallData,       // RETR: sends `stallAfter` bytes, then holds the data connection; STOR: reads nothing
        NoFinalReply,    // the data moves whole, the reply that ends the transfer never comes
    };
    struct Script {
        Fault fault = Fault::None;
        std::string file;         // what RETR sends
        size_t stallAfter = 13;
        // When not empty: the greeting, then one reply per command in turn
        // (EPSV and PASV are still answered by the server, so data can
        // move); a reply is sent anyway after 20 ms without a command, and
        // the session ends when the lines run out.
        std::vector<std::string> replies;
    };

    ScriptedFtpServer() = default;
    ~ScriptedFtpServer() { Stop(); }
    ScriptedFtpServer(const ScriptedFtpServer&) = delete;
    ScriptedFtpServer& operator=(const ScriptedFtpServer&) = delete;

    bool Start(const Script& script);
    void Stop();

    int Port() const { return port_; }
    // What the last STOR received, and every command line so far.
    std::string Stored() const;
    std::vector<std::string> Commands() const;

private:
    void Serve();
    void Session(int control);
    bool WaitForStop(int fd, int timeoutMs);

    Script script_;
    int listener_ = -1;
    int stopPipe_[2] = {-1, -1};
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::string stored_;
    std::vector<std::string> commands_;
};

}  // namespace orvo::test
