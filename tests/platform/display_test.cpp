// The display as the platform answers it for every program.
#include "platform/winapi/display.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/test_env.h"

namespace {

// A null value removes the variable instead of setting it empty, so both the unset and the empty
// cases can be set up.
void SetOrUnset(const char* name, const char* value) {
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

TEST(Display, NamedByEitherVariableAndTheWidthAskedOfTheServer) {
    const char* suite = std::getenv("DISPLAY");
    // The real display is kept so it can be restored at the end and its width compared with the
    // server's.
    ASSERT_TRUE(suite && *suite) << "needs a display: run under xvfb-run";
    const std::string x = suite;
    struct Case {
        const char* display;
        const char* wayland;
        bool named;
        bool width;  // the server's
    };
    // An empty DISPLAY counts as unnamed, so WAYLAND_DISPLAY alone names a display but gives no
    // width, and :4999 is named but has no width.
    const Case cases[] = {
        {x.c_str(), nullptr, true, true},  {"", "wayland-0", true, false}, {nullptr, "wayland-0", true, false},
        {"", "", false, false},            {nullptr, nullptr, false, false},
        {":4999", nullptr, true, false},  // named, but no server answers there
    };
    std::string geometry;  // "WIDTH HEIGHT"
    ASSERT_EQ(orvo::test::RunProgram({"/usr/bin/xdotool", "getdisplaygeometry"}, &geometry), 0);
    // atoi reads the leading width and stops at the blank before the height.
    const int serverWidth = std::atoi(geometry.c_str());
    ASSERT_GT(serverWidth, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.display ? c.display : "(unset)") + " / " + (c.wayland ? c.wayland : "(unset)"));
        SetOrUnset("DISPLAY", c.display);
        SetOrUnset("WAYLAND_DISPLAY", c.wayland);
        EXPECT_EQ(orvo::display::Named(), c.named);
        EXPECT_EQ(orvo::display::ScreenWidth(), c.width ? std::optional<int>(serverWidth) : std::nullopt);
    }
    // Restores the environment for later tests in the same process.
    setenv("DISPLAY", x.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
}

}  // namespace
