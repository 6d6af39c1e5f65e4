// Whole-program runs: a virtual display of the test's own, the test host on a
// loopback address of its own, kelvor installed in the test's folder, and the
// keyboard and screen of that display driven with xdotool and import.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

// One Xvfb server for one test, so no other test's windows take the focus.
class VirtualDisplay {
public:
    ~VirtualDisplay();
    // Starts it and points DISPLAY at it; false when Xvfb cannot run here.
    bool Start();
    const std::string& Name() const { return name_; }

private:
    int pid_ = -1;
    std::string name_;
};

// The test host serving a folder, on 127.0.0.x port 4000 (the launcher's
// default port, so a saved session needs no port).
class TestHost {
public:
    ~TestHost();
    // `scenario` is written as the scenario file; the key, IV, address, port,
    // files and record are added here. False when it could not start.
    bool Start(const std::string& folder, const std::string& scenario);
    void Stop();
    const std::string& Address() const { return address_; }
    // The record's lines with "event":"<kind>".
    int CountEvents(const std::string& kind) const;
    std::string RecordText() const;

private:
    int pid_ = -1;
    std::string address_;
    std::string record_;
};

// kelvor run from a copy in the test's folder, with the environment given.
class Kelvor {
public:
    ~Kelvor();
    bool Start(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::pair<std::string, std::string>>& environment);
    int Pid() const { return pid_; }
    bool Running() const;
    // Waits for its end; false on a time-out. *status is the Windows-style code.
    bool WaitForExit(int timeoutMs, int* status);
    void Kill();

private:
    int pid_ = -1;
    bool ended_ = false;
    int status_ = -1;
};

// xdotool on the current DISPLAY.
namespace xdo {
// The visible top-level window of that process named "Solvane...", "" when none
// appeared within the time.
std::string FindWindow(int pid, int timeoutMs);
bool IsVisible(int pid);
// The same for any process of the display (one that is not our child);
// *pid gets its process id.
std::string FindAnyWindow(int timeoutMs, int* pid);
// Focuses the window and presses the keys (xdotool key names).
void PressKeys(const std::string& window, const std::vector<std::string>& keys);
void Type(const std::string& window, const std::string& text);
bool Screenshot(const std::string& path);
}  // namespace xdo

// Polls every 100 ms until `done` or the time runs out.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs);

// The cipher pair of every end-to-end run (a site setting in the registry),
// so the test process, kelvor, the client and the host agree.
extern const char kE2eCipherKey[];
extern const char kE2eCipherIv[];
void InstallCipherSetting();

// The lines of a file containing `part`.
std::vector<std::string> LinesWith(const std::string& path, const std::string& part);
