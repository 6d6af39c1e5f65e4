/*
 * Builds ServerSettings from the host's RemoteConfig. Each typed setting is read with the member's
 * own initial value as the fallback. A non-empty supported-applications text fills an unlocked
 * table owned by the settings. Client tokens are rebuilt from "key=value" entries.
 */
#include "launcher/app/server_settings.h"

#include "launcher/app/remote_config.h"

ServerSettings::ServerSettings() = default;

std::unique_ptr<ServerSettings> ServerSettings::FromConfig(const RemoteConfig& config) {
    auto settings = std::make_unique<ServerSettings>();
    // The host sends "disabled", so enabled is its negation; a missing key leaves the program
    // enabled.
    settings->enabled = !config.GetBool("disabled", false);
    settings->encrypt = config.GetBool("encrypt", settings->encrypt);
    settings->encryptbv = config.GetBool("encryptbv", settings->encryptbv);
    settings->savePassword = config.GetBool("savePassword", settings->savePassword);
    settings->fips_required = config.GetBool("fips_required", settings->fips_required);
    settings->efs_required = config.GetBool("efs_required", settings->efs_required);
    settings->fips_message = config.GetString("fips_message");
    settings->no_cache = config.GetBool("no_cache", settings->no_cache);
    settings->bv4_purge_days = config.GetInt("bv4_purge_days", settings->bv4_purge_days);
    settings->zi5_purge_days = config.GetInt("zi5_purge_days", settings->zi5_purge_days);
    settings->setProgram = config.GetBool("setProgram", settings->setProgram);
    settings->supported_applications = config.GetString("supported_applications");

    // Only a non-empty list creates the table, so GetSupportedApplications stays nullptr when the
    // host sent none or an empty text.
    if (!settings->supported_applications.empty()) {
        settings->SetSupportedApplications(settings->supported_applications);
    }

    settings->ClearClientTokens();
    for (const std::string& text : config.GetAll("client_token")) {
        // The text is split at the first '=' only: "a=b=c" gives key "a" with value "b=c". A text
        // without '=' becomes a key with an empty value.
        const std::string::size_type equals = text.find('=');
        if (equals == std::string::npos) {
            settings->SetClientToken(text, std::string());
        } else {
            settings->SetClientToken(text.substr(0, equals), text.substr(equals + 1));
        }
    }
    return settings;
}

std::vector<std::string> ServerSettings::GetClientTokenKeys() const { return clientTokens_.Keys(); }

std::string ServerSettings::GetClientToken(const std::string& key) const { return clientTokens_.Get(key); }

void ServerSettings::SetClientToken(const std::string& key, const std::string& value) {
    clientTokens_.Set(key, value);
}

void ServerSettings::ClearClientTokens() { clientTokens_.Clear(); }

void ServerSettings::SetSupportedApplications(const std::string& text) {
    if (!table_) table_ = std::make_unique<SupportedApplications>();
    table_->SetFromText(text, false);
}
