// The typed settings the host sends for this site and user, built from a
// RemoteConfig. Held by the run's RunnerOptions; read by the requirements
// check, the data-directory maintenance, the client start and the login form.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "launcher/app/ordered_string_map.h"
#include "launcher/app/supported_applications.h"

class RemoteConfig;

class ServerSettings {
public:
    ServerSettings();

    // Reads every setting from the host's configuration, each keeping its
    // default when missing or not accepted by the getter.
    static std::unique_ptr<ServerSettings> FromConfig(const RemoteConfig& config);

    // Named as the host names them.
    bool enabled = true;  // not "disabled"
    bool efs_required = true;
    int bv4_purge_days = 0;
    int zi5_purge_days = 0;
    std::string supported_applications;
    bool fips_required = false;  // kept only
    std::string fips_message;    // kept only
    bool encrypt = true;         // kept only
    bool encryptbv = false;
    bool savePassword = false;
    bool setProgram = false;
    bool no_cache = false;  // kept only

    // Client tokens in the host's order; a later one of the same key
    // replaces the value of the earlier one.
    std::vector<std::string> GetClientTokenKeys() const;
    std::string GetClientToken(const std::string& key) const;
    const OrderedStringMap& GetClientTokens() const { return clientTokens_; }
    void SetClientToken(const std::string& key, const std::string& value);
    void ClearClientTokens();

    // Creates the own table (built-in rows) when there is none, then
    // SetFromText(text, false) on it.
    void SetSupportedApplications(const std::string& text);
    // nullptr until the host gave a list.
    const SupportedApplications* GetSupportedApplications() const { return table_.get(); }

private:
    OrderedStringMap clientTokens_;
    std::unique_ptr<SupportedApplications> table_;
};
