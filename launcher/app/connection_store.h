// The in-memory model of one connection file: profiles by title, plus bool
// and string parameters ("advanced_mode", "user_select_app",
// "default_connection", ...). Knows nothing of files; a store is short-lived:
// load, read or change, save, destroy.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "launcher/app/connection.h"

class ConnectionStore {
public:
    ConnectionStore() = default;
    ~ConnectionStore() = default;

    ConnectionStore(const ConnectionStore&) = delete;
    ConnectionStore& operator=(const ConnectionStore&) = delete;

    bool HasConnection(const std::string& title) const;
    // The store keeps ownership; nullptr when the title is absent.
    Connection* FindConnection(const std::string& title);
    const Connection* FindConnection(const std::string& title) const;

    // "" when the title or the field is absent.
    std::string GetConnectionValue(const std::string& title, const std::string& key) const;
    // An empty key is ignored and creates nothing; otherwise the profile is
    // created when the title is new. The "title" field is set only when the
    // caller sets it.
    void SetConnectionValue(const std::string& title, const std::string& key, const std::string& value);
    void SetClientToken(const std::string& title, const std::string& key, const std::string& value);
    void RemoveConnection(const std::string& title);
    // Deletes every profile; the parameters stay.
    void Clear();

    bool GetBoolParameter(const std::string& name, bool def) const;
    std::string GetParameter(const std::string& name, const std::string& def = std::string()) const;
    void SetBoolParameter(const std::string& name, bool value);
    void SetParameter(const std::string& name, const std::string& value);

    std::vector<std::string> GetTitles() const;
    std::vector<std::string> GetBoolParameterNames() const;
    std::vector<std::string> GetParameterNames() const;

private:
    std::map<std::string, std::unique_ptr<Connection>> connections_;
    std::map<std::string, bool> boolParameters_;
    std::map<std::string, std::string> parameters_;
};
