// The test host's scenario: "key = value" lines, "#" starts a comment line.
// Values may use \n, \r, \t and \\ escapes. Relative paths are taken from the
// scenario file's folder. See README.md for every key.
#pragma once

#include <map>
#include <string>
#include <vector>

class Scenario {
public:
    // False with `*error` set when the file cannot be read or a line has no "=".
    bool Load(const std::string& path, std::string* error);
    bool LoadText(const std::string& text, const std::string& baseFolder, std::string* error);

    void Set(const std::string& key, const std::string& value) { values_[key] = value; }
    bool Has(const std::string& key) const { return values_.count(key) != 0; }
    std::string Get(const std::string& key, const std::string& fallback = std::string()) const;
    int GetInt(const std::string& key, int fallback) const;
    // A path value, made absolute against the scenario's folder.
    std::string GetPath(const std::string& key) const;
    // Keys that start with `prefix`, in order.
    std::vector<std::string> KeysWithPrefix(const std::string& prefix) const;

    // Fault keys name the connections they hit: "login", "file", "all", or
    // "update" (file connections other than the manifest's).
    bool FaultHits(const std::string& fault, bool loginConnection, bool manifestRequest = false) const;


private:
    std::map<std::string, std::string> values_;
    std::string base_ = ".";
};

std::vector<std::string> SplitList(const std::string& text, char separator);
