// The toolkit in a test process: started once, before the first test, on
// the display the suite runs under; and a pump for its pending events.
// Header only, so that suites without the toolkit never link it.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/utils.h>

#include <functional>
#include <string>
#include <utility>

namespace orvo::test {

class WxToolkit : public ::testing::Environment {
public:
    explicit WxToolkit(std::string programName) : name_(std::move(programName)) {}

    void SetUp() override {
        static int argc = 1;
        static char* argv[] = {name_.data(), nullptr};
        wxApp::SetInstance(new wxApp);
        started_ = wxEntryStart(argc, argv) && wxTheApp->CallOnInit();
        ASSERT_TRUE(started_) << "needs a display: run under xvfb-run";
    }

    // False when the toolkit could not start (no display).
    static bool Started() { return started_; }

private:
    std::string name_;
    static inline bool started_ = false;
};

// Registers the toolkit's start for the test process; call at namespace
// scope: `[[maybe_unused]] auto* const g_toolkit = orvo::test::StartWxToolkit("name");`
inline ::testing::Environment* StartWxToolkit(const std::string& programName) {
    return ::testing::AddGlobalTestEnvironment(new WxToolkit(programName));
}

// Lets the toolkit handle what is pending, `rounds` times 10 ms.
inline void PumpEvents(int rounds = 20) {
    for (int i = 0; i < rounds; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
        wxMilliSleep(10);
    }
}

// Lets the toolkit handle what is pending until `done` holds, 10 s at most;
// whether it held.
inline bool PumpUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 1000; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
        if (done()) return true;
        wxMilliSleep(10);
    }
    return done();
}

}  // namespace orvo::test
