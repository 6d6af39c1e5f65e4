// Everything the command line, a launch token and the host's settings decide
// for one run of kelvor. One instance per run, owned by the application
// object; filled on the GUI thread during start-up and changed afterwards
// only by the login form (host settings) and the main window (back-to-login).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "launcher/app/server_settings.h"
#include "launcher/app/supported_applications.h"

class RemoteConfig;

class RunnerOptions {
public:
    // Defaults, the built-in supported applications, an empty environment.
    RunnerOptions();
    ~RunnerOptions();

    RunnerOptions(const RunnerOptions&) = delete;
    RunnerOptions& operator=(const RunnerOptions&) = delete;

    // Back to the defaults, except the supported applications and the
    // environment. The server settings are dropped.
    void Reset();

    // The run's table; the command line and the token replace its rows with
    // SetFromText(text, true).
    SupportedApplications* GetSupportedApplications() { return supportedApplications_.get(); }
    const SupportedApplications* GetSupportedApplications() const { return supportedApplications_.get(); }

    // nullptr until the host's settings arrived.
    const ServerSettings* GetServerSettings() const { return serverSettings_.get(); }
    ServerSettings* GetServerSettings() { return serverSettings_.get(); }
    // Replaces the settings by ones built from the host's configuration
    // (nullptr: none), then ApplyServerFlags.
    void SetServerSettings(const RemoteConfig* config);
    // Copies setProgram and savePassword of the server settings into the
    // set-program and save-password flags; nothing without server settings.
    void ApplyServerFlags();

    bool IsSetProgram() const { return setProgram_; }
    void SetSetProgram(bool on) { setProgram_ = on; }
    bool IsSavePassword() const { return savePassword_; }
    void SetSavePassword(bool on) { savePassword_ = on; }
    bool IsNoCache() const { return noCache_; }
    void SetNoCache(bool on) { noCache_ = on; }
    bool IsNoSelfUpdate() const { return noSelfUpdate_; }
    void SetNoSelfUpdate(bool on) { noSelfUpdate_ = on; }
    bool IsPrompt() const { return prompt_; }
    void SetPrompt(bool on) { prompt_ = on; }
    bool IsSharedConfig() const { return sharedConfig_; }
    void SetSharedConfig(bool on) { sharedConfig_ = on; }
    // Set from a signal handler's flag on the GUI thread, read by the client
    // executer's poll.
    bool IsBackToLogin() const { return backToLogin_.load(); }
    void SetBackToLogin(bool on) { backToLogin_.store(on); }

    int32_t GetPort() const { return port_; }
    void SetPort(int32_t port) { port_ = port; }
    int32_t GetWaitPid() const { return waitPid_; }
    void SetWaitPid(int32_t pid) { waitPid_ = pid; }

    std::string GetHost() const { return host_; }
    void SetHost(const std::string& host) { host_ = host; }
    std::string GetReplacePath() const { return replacePath_; }
    void SetReplacePath(const std::string& path) { replacePath_ = path; }
    bool IsReplacing() const { return !replacePath_.empty(); }
    std::string GetPassword() const { return password_; }
    void SetPassword(const std::string& password) { password_ = password; }
    std::string GetProgram() const { return program_; }
    void SetProgram(const std::string& program) { program_ = program; }
    std::string GetSession() const { return session_; }
    void SetSession(const std::string& session) { session_ = session; }
    std::string GetTokenId() const { return tokenId_; }
    void SetTokenId(const std::string& id) { tokenId_ = id; }
    std::string GetUser() const { return user_; }
    void SetUser(const std::string& user) { user_ = user; }
    std::string GetWR() const { return wr_; }
    void SetWR(const std::string& wr) { wr_ = wr; }
    std::string GetApplication() const { return application_; }
    void SetApplication(const std::string& application) { application_ = application; }

    // When `open`, (re)opens the program's log file at `path`,
    // truncated. A path that cannot be opened leaves no log file, silently.
    void SetLogFile(const std::string& path, bool open);
    bool HasLogFile() const;

    // NAME=VALUE entries in the order added; duplicates are kept.
    void AddEnvironment(const std::string& entry) { environment_.push_back(entry); }
    const std::vector<std::string>& GetEnvironment() const { return environment_; }
    void SetEnvironment(const std::vector<std::string>& entries) { environment_ = entries; }

private:
    std::unique_ptr<SupportedApplications> supportedApplications_;
    std::unique_ptr<ServerSettings> serverSettings_;
    bool setProgram_ = false;
    bool savePassword_ = false;
    bool noCache_ = false;
    bool noSelfUpdate_ = false;
    bool prompt_ = false;
    bool sharedConfig_ = false;
    std::atomic<bool> backToLogin_{false};
    int32_t port_ = 0;
    int32_t waitPid_ = 0;
    std::string host_;
    std::string replacePath_;
    std::string password_;
    std::string program_;
    std::string session_;
    std::string tokenId_;
    std::string user_;
    std::string wr_;
    std::string application_;
    std::vector<std::string> environment_;
};
