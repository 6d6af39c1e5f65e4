// The three ways the control starts programs: launch (a client application
// named by the page or the registry, checked against the allowed list and
// handed the password), launchClient (the client of a version under the
// profile folder) and launchRunner (kelvor with a fresh launch token).
// Every program starts from an argv vector; the call returns once the new
// program runs (launch with wait: once it has ended).
#pragma once

#include <string>
#include <vector>

#include "controls/launcher/lanvik_ciphers.h"
#include "controls/launcher/lanvik_events.h"

namespace lanvik {

// The control's strings, in their declared order. `password` is the plain
// password that setAuthToken sets; it is no property.
struct LanvikStrings {
    std::string regkey;
    std::string commandline;
    std::string executablePath;
    std::string startinPath;
    std::string allowedApps;
    std::string password;
    std::string host;
    std::string user;
    std::string pass;
    std::string program;
    std::string secure;
    std::string uname;
    std::string port;
};

extern const char kMessageBoxCaption[];
extern const char kNoApplicationPath[];     // "There was no application path set prior to launch."
extern const char kDefaultApplicationKey[];  // "Software\Orvo\ZI5\Path"
extern const char kRunnerKey[];              // "Software\Orvo\Runner"

struct FileMajorVersion {
    bool ok = false;
    unsigned major = 0, minor = 0, build = 0, revision = 0;
};

class LaunchOperations {
public:
    LaunchOperations(const LanvikStrings* strings, LanvikEvents* events);
    ~LaunchOperations();
    LaunchOperations(const LaunchOperations&) = delete;
    LaunchOperations& operator=(const LaunchOperations&) = delete;

    bool Launch(bool wait);
    bool LaunchClient(const std::string& version);
    bool LaunchRunner();

    std::string GetApplicationPath() const;
    bool IsAllowedApp(const std::string& path);
    static FileMajorVersion GetFileMajorVersion();

    // True when `text` is one program argument whatever splits it: no
    // quote, no blank or other control character, no NUL.
    static bool StaysOneArgument(const std::string& text);

private:
    bool Start(const std::vector<std::string>& argv, int* pid);
    void ReapFinished();

    const LanvikStrings* strings_;
    LanvikEvents* events_;
    LanvikCiphers ciphers_;
    std::vector<int> children_;  // started without waiting; reaped when they end
};

}  // namespace lanvik
