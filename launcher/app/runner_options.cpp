/*
 * Holds one run's options. The constructor creates the supported-applications table, and Reset
 * returns the other fields to their defaults but keeps the environment. SetServerSettings replaces
 * the host's settings and copies two of their flags over whatever the command line set.
 */
#include "launcher/app/runner_options.h"

#include "launcher/app/logger.h"
#include "launcher/app/remote_config.h"

RunnerOptions::RunnerOptions() : supportedApplications_(std::make_unique<SupportedApplications>()) {}

RunnerOptions::~RunnerOptions() = default;

void RunnerOptions::Reset() {
    serverSettings_.reset();
    setProgram_ = false;
    savePassword_ = false;
    noCache_ = false;
    noSelfUpdate_ = false;
    prompt_ = false;
    sharedConfig_ = false;
    backToLogin_.store(false);
    port_ = 0;
    waitPid_ = 0;
    host_.clear();
    replacePath_.clear();
    password_.clear();
    program_.clear();
    session_.clear();
    tokenId_.clear();
    user_.clear();
    wr_.clear();
    application_.clear();
}

void RunnerOptions::SetServerSettings(const RemoteConfig* config) {
    // The old settings are dropped before the null check, so a null config leaves no settings and
    // the flags unchanged.
    serverSettings_.reset();
    if (!config) return;
    serverSettings_ = ServerSettings::FromConfig(*config);
    ApplyServerFlags();
}

void RunnerOptions::ApplyServerFlags() {
    if (!serverSettings_) return;
    setProgram_ = serverSettings_->setProgram;
    savePassword_ = serverSettings_->savePassword;
}

void RunnerOptions::SetLogFile(const std::string& path, bool open) {
    if (open) Logger::Get().OpenLogFile(path);
}

bool RunnerOptions::HasLogFile() const { return Logger::Get().HasLogFile(); }
