// The legacy XML configuration "orvo.cfg" of older launchers: sessions and a
// few switches, read once to seed a user's first JSON connection file. The
// legacy file is never written.
#pragma once

#include <string>
#include <vector>

class ConnectionStore;

struct LegacySession {
    std::string name;
    std::string host;
    std::string remoteHost;
    std::string user;
    std::string password;  // decrypted; "" when it did not decode
    std::string secure;
    std::string program;  // "prog" as it stands
    std::string uname;
    std::string application;
    std::string wr;
};

class LegacyConfig {
public:
    // Defaults, then Read when the file exists.
    explicit LegacyConfig(const std::string& path);

    // Loads the file and fills the record. A file that does not load gives
    // one "Invalid config file" error and keeps the defaults; false then.
    bool Read();

    // Fills the store: the three parameters, then one profile per session.
    void ConvertTo(ConnectionStore* store) const;

    const std::string& GetPath() const { return path_; }
    const std::vector<LegacySession>& GetSessions() const { return sessions_; }
    bool IsAdvanced() const { return advanced_; }
    bool IsUserSelect() const { return userSelect_; }
    const std::string& GetDefaultSession() const { return defaultSession_; }

private:
    std::string path_;
    std::vector<LegacySession> sessions_;
    bool advanced_ = false;
    bool userSelect_ = true;
    std::string defaultSession_;
};

// "zi5sandbox <word> " prefixes removed from a legacy program text.
std::string StripSandboxPrefix(const std::string& program);
// The work request of a legacy session: its own when given, else the word
// after "zi5sandbox " in the program text, else "".
std::string LegacyWorkRequest(const std::string& wr, const std::string& program);
