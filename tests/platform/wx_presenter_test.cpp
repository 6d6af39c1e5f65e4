#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/debug.h>

#include <cstdlib>

#include "platform/ui/wx_presenter.h"
#include "support/test_env.h"

namespace {

// A failed assert must land in the debugger output, never in a dialog that
// would hold a run without a person in front of it.
TEST(WxPresenter, AssertsGoToTheDebuggerOutput) {
    if (!std::getenv("DISPLAY")) FAIL() << "needs a display: run under xvfb-run";
    wxInitializer toolkit;
    ASSERT_TRUE(toolkit.IsOk());
    orvo::msgbox::InstallWxPresenter();
    const std::string file = orvo::test::TestRoot() + "/debug.txt";
    setenv("ORVO_DEBUG_OUTPUT", file.c_str(), 1);
    wxFAIL_MSG("checked failure");
    unsetenv("ORVO_DEBUG_OUTPUT");
    const std::string logged = orvo::test::ReadFile(file);
    EXPECT_NE(logged.find("wx assert"), std::string::npos) << logged;
    EXPECT_NE(logged.find("checked failure"), std::string::npos) << logged;
}

}  // namespace
