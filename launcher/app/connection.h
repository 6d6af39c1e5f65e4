// One saved connection profile (a "session" to the user): named text fields
// ("title", "host", "user", "password", ...) and the client tokens the host
// asked to hand to the client application. Passwords are plain text here;
// only the files hold them encrypted.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "launcher/app/ordered_string_map.h"

class Connection {
public:
    Connection() = default;
    virtual ~Connection() = default;

    // The field's value, or "" when absent.
    std::string GetValue(const std::string& key) const;
    bool HasValue(const std::string& key) const { return fields_.count(key) != 0; }
    void SetValue(const std::string& key, const std::string& value);
    const std::map<std::string, std::string>& GetFields() const { return fields_; }

    // Client tokens keep the order in which they were set.
    std::string GetClientToken(const std::string& key) const;
    std::vector<std::string> GetClientTokenKeys() const;
    void SetClientToken(const std::string& key, const std::string& value);
    void ClearClientTokens();
    const OrderedStringMap& GetClientTokens() const { return clientTokens_; }

    // Empties both maps of `other` and fills them with copies of ours.
    void CopyTo(Connection* other) const;

private:
    std::map<std::string, std::string> fields_;
    OrderedStringMap clientTokens_;
};
