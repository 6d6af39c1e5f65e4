/*
 * Stores one connection profile as a sorted map of text fields, where an absent key reads as "",
 * and an OrderedStringMap of client tokens. Token calls pass straight through to that map.
 */
#include "launcher/app/connection.h"

std::string Connection::GetValue(const std::string& key) const {
    auto it = fields_.find(key);
    return it == fields_.end() ? std::string() : it->second;
}

void Connection::SetValue(const std::string& key, const std::string& value) { fields_[key] = value; }

std::string Connection::GetClientToken(const std::string& key) const { return clientTokens_.Get(key); }

std::vector<std::string> Connection::GetClientTokenKeys() const { return clientTokens_.Keys(); }

void Connection::SetClientToken(const std::string& key, const std::string& value) {
    clientTokens_.Set(key, value);
}

void Connection::ClearClientTokens() { clientTokens_.Clear(); }

void Connection::CopyTo(Connection* other) const {
    // A null or self target is left as it is; otherwise both maps are replaced whole, so fields
    // the target had that this profile lacks are gone.
    if (!other || other == this) return;
    other->fields_ = fields_;
    other->clientTokens_ = clientTokens_;
}
