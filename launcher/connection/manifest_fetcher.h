// One login attempt of the login form: logs in over a login connection (the
// "Manifest Socket") with a "systemUpdate" request, fetches the manifest the
// host names over a file connection (the "Resource Socket"), and reports every
// reply as EVT_MANIFEST_FETCHER_RESPONSE to the login form:
//   1 manifest text, 2 manifest name, 3 session string, 4 host message,
//   5 host settings, 6 user settings ("label~string1@payload"),
//   -1/-2/-3 refusals (52/57/58) or -2 "Failed to connect to remote host."
//   followed by the address tried and the reason ("HOST:PORT: Connection refused"),
//   -4 "Failed to locate manifest on server.", 999 the last connection is gone.
// A report's text is the host's bytes as they came: a manifest reaches the
// parser with no encoding guessed or changed on the way.
// All methods run on the delivering thread; connections reach it only by events.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "launcher/app/events.h"

class RunnerOptions;
class Connection;
class ClientSocket;
class Message;

class ManifestFetcher : public EventTarget {
public:
    // Registers with EventTargetHandler. `options` is not owned; it gives
    // the port and the WR (without it: port 4000, no WR).
    ManifestFetcher(uint32_t targetId, RunnerOptions* options, const std::string& label);
    ~ManifestFetcher();

    ManifestFetcher(const ManifestFetcher&) = delete;
    ManifestFetcher& operator=(const ManifestFetcher&) = delete;

    // Starts the login with the connection's "user", "password", "host" and
    // "wr" values; `newPassword` sends code 64 instead of 65 (the password
    // then holds the old one, 0x1C and the new one). Once per fetcher.
    void Fetch(const Connection* connection, bool newPassword);

    // The same with the values given directly; `port` 0 or below means 4000.
    void Fetch(const std::string& host, const std::string& user, const std::string& password, int port,
               const std::string& wr, bool newPassword);

    // The request text of a login: "%s systemUpdate compat=2056" with
    // "zi5sandbox <wr>" or nothing in front.
    static std::string RequestText(const std::string& wr);
    // "4000", or the port in decimal when it is above 0.
    static std::string PortText(int port);

    uint32_t GetId() const { return id_; }
    bool IsFinished() const { return finished_; }
    int GetLiveCount() const { return live_; }

    static constexpr int kManifest = 1;
    static constexpr int kManifestName = 2;
    static constexpr int kSession = 3;
    static constexpr int kHostMessage = 4;
    static constexpr int kHostSettings = 5;
    static constexpr int kUserSettings = 6;
    static constexpr int kRefused = -1;
    static constexpr int kConnectFailed = -2;
    static constexpr int kPasswordExpired = -3;
    static constexpr int kManifestMissing = -4;
    static constexpr int kDone = 999;

    // Awaited by both connections of a fetch.
    static const std::vector<int32_t>& AwaitedCodes();

    // Its connections' events: EVT_CLIENT_SOCKET_MESSAGE, _CLOSED, _CONNECT_FAILED.
    void OnEvent(Event& event) override;

private:
    void OnSocketMessage(Event& event);
    void OnSocketGone(Event& event);
    void Report(int code, const std::string& text);
    void FetchManifest(const std::string& hostName);
    void HandleMessage(const Message& message);

    uint32_t target_;
    uint32_t id_;
    RunnerOptions* options_;
    std::string label_;
    std::string session_;
    std::string host_;
    std::string user_;
    std::string password_;
    std::string portText_;
    // Only compared with events' producers, never dereferenced: the
    // connection's threads own it.
    const void* loginSocket_ = nullptr;
    int live_ = 0;
    bool finished_ = false;
    bool pending_ = false;
    bool started_ = false;
};
