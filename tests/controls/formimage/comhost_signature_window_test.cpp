// The signature area in comhost's real window with real pointer input: a
// pad signature started, inked and accepted through the icons, an ink
// signature dragged on the surface, and one signed by a person in live
// mode (xdotool); screenshots of each state checked by their pixels.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "controls/formimage/logic/picture_io.h"
#include "support/comhost_script.h"
#include "support/test_env.h"
#include "support/x_windows.h"

extern char** environ;

namespace plenvo {
namespace {

const std::string kModule = std::string(ORVO_LIB_DIR) + "/Plenvo.so";
const std::string kPadModule = std::string(ORVO_LIB_DIR) + "/padcontrol.so";

// Pixels of a screenshot that pass `test`, in a rectangle of control
// pixels (the control sits at (20, 20) of comhost's window).
int Count(const Picture& shot, int left, int top, int right, int bottom, const std::function<bool(uint32_t)>& test) {
    int n = 0;
    for (int y = top + 20; y <= bottom + 20; ++y) {
        for (int x = left + 20; x <= right + 20; ++x) n += test(shot.Pixel(x, y)) ? 1 : 0;
    }
    return n;
}

bool Is(uint32_t pixel, uint32_t rgb) { return (pixel & 0xFFFFFF) == rgb; }
bool Dark(uint32_t p) { return ((p >> 16) & 0xFF) < 90 && ((p >> 8) & 0xFF) < 90 && (p & 0xFF) < 90; }

Picture Shot(const std::string& path, const std::string& output) {
    auto image = LoadPictureFile(path);
    EXPECT_TRUE(image) << path << "\n" << output;
    return image ? *image : Picture(1, 1);
}

constexpr uint32_t kStartBlue = 0x0000A0;
constexpr uint32_t kAcceptGreen = 0x008C00;
constexpr uint32_t kCancelRed = 0xC80000;

TEST(PlenvoSignatureWindow, PadSignatureThroughTheIcons) {
    orvo::test::ResetTestEnvironment();
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display: run under xvfb-run";
    const std::string folder = orvo::test::MakeTempFolder("padwindow");
    orvo::test::WriteFile(folder + "/pad.txt",
                          "connected = 1\nmodel = 8\nnotify-every = 500\n"
                          "events = 3000 stroke 100,300 600,100 1100,450 1900,200\n");
    setenv("ORVO_PAD_SCRIPT", (folder + "/pad.txt").c_str(), 1);
    setenv("TMP", folder.c_str(), 1);
    const auto run = orvo::test::RunComhostScript(
        {
            "register " + kModule,
            "register " + kPadModule,
            "create OrvoPlenvo.Plenvo",
            "place 20 20 300 100",
            "call SetImage 999",
            "call SetInkSize 300 100",
            "advance 500",  // the pad's first event shows the start icon
            "screenshot " + folder + "/idle.png",
            "click 292 8",
            "screenshot " + folder + "/capture.png",
            "advance 2500",  // the pen signs at 3 s; the icons blink back
            "screenshot " + folder + "/inked.png",
            "click 274 8",
            "screenshot " + folder + "/signed.png",
            "get StrokeString",
            "call GetImageQuality",
            "release",
        },
        true);
    unsetenv("ORVO_PAD_SCRIPT");
    unsetenv("TMP");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has("call GetImageQuality = BSTR \"100\"")) << run.output;
    EXPECT_EQ(run.Count("event onsignaturechange"), 1) << run.output;
    bool padText = false;
    for (const std::string& line : run.lines) padText |= line.rfind("get StrokeString = BSTR \"Base64Signature:", 0) == 0;
    EXPECT_TRUE(padText) << run.output;

    auto blue = [](uint32_t p) { return Is(p, kStartBlue); };
    auto green = [](uint32_t p) { return Is(p, kAcceptGreen); };
    auto red = [](uint32_t p) { return Is(p, kCancelRed); };
    // Idle: the start icon at the top right, nothing at the accept icon's place.
    const Picture idle = Shot(folder + "/idle.png", run.output);
    EXPECT_GE(Count(idle, 284, 0, 299, 15, blue), 10);
    EXPECT_EQ(Count(idle, 266, 0, 281, 15, green), 0);
    EXPECT_EQ(Count(idle, 0, 20, 260, 99, Dark), 0);
    // Capturing: accept and cancel icons, the pad's dotted signing line.
    const Picture capture = Shot(folder + "/capture.png", run.output);
    EXPECT_GE(Count(capture, 266, 0, 281, 15, green), 10);
    EXPECT_GE(Count(capture, 284, 0, 299, 15, red), 10);
    EXPECT_EQ(Count(capture, 284, 0, 299, 15, blue), 0);
    auto grey = [](uint32_t p) {
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        return r == g && g == b && r > 100 && r < 200;
    };
    EXPECT_GE(Count(capture, 4, 74, 295, 76, grey), 50);
    EXPECT_EQ(Count(idle, 4, 74, 295, 76, grey), 0);
    // The pen's ink on the pad's surface.
    const Picture inked = Shot(folder + "/inked.png", run.output);
    EXPECT_GE(Count(inked, 10, 10, 290, 80, Dark), 150);
    // Accepted: the icons are gone and the saved picture shows the ink.
    const Picture saved = Shot(folder + "/signed.png", run.output);
    EXPECT_EQ(Count(saved, 266, 0, 299, 15, green), 0);
    EXPECT_GE(Count(saved, 0, 0, 299, 99, Dark), 100);
}

TEST(PlenvoSignatureWindow, InkSignatureFromARealDrag) {
    orvo::test::ResetTestEnvironment();
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display: run under xvfb-run";
    const std::string folder = orvo::test::MakeTempFolder("inkwindow");
    const auto run = orvo::test::RunComhostScript(
        {
            "register " + kModule,
            "create OrvoPlenvo.Plenvo",
            "place 20 20 300 100",
            "call SetImage 999",
            "call SetInkSize 300 100",
            "drag 20,20 60,70 100,30 140,70 180,30 220,60",
            "screenshot " + folder + "/ink.png",
            "call CreateStrokeString",
            "get StrokeString",
            "release",
        },
        true);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_GE(run.Count("event onsignaturechange"), 2) << run.output;
    const Picture ink = Shot(folder + "/ink.png", run.output);
    // The stroke passes its turning points and the middle of each leg.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{60, 70}, {80, 50}, {100, 30}, {160, 50}, {220, 60}}) {
        EXPECT_GE(Count(ink, x - 2, y - 2, x + 2, y + 2, Dark), 1) << x << "," << y;
    }
    EXPECT_EQ(Count(ink, 240, 70, 299, 99, Dark), 0);
}

// A child comhost whose standard input and output the test holds.
class LiveComhost {
public:
    explicit LiveComhost(const std::string& scriptFile) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        std::string program = std::string(ORVO_BIN_DIR) + "/comhost";
        std::string window = "--window";
        std::string script = scriptFile;
        char* argv[] = {program.data(), window.data(), script.data(), nullptr};
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
    }
    ~LiveComhost() {
        EndInput();
        if (output_ >= 0) ::close(output_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    int Pid() const { return pid_; }
    // Reads until a line starting with `prefix` (30 s at most); false at the end.
    bool WaitFor(const std::string& prefix) {
        for (int waited = 0; waited < 300; ++waited) {
            size_t start = 0;
            for (size_t end; (end = text_.find('\n', start)) != std::string::npos; start = end + 1) {
                if (text_.compare(start, prefix.size(), prefix) == 0) {
                    seen_ += text_.substr(0, end + 1);
                    text_.erase(0, end + 1);
                    return true;
                }
            }
            pollfd ready{output_, POLLIN, 0};
            if (::poll(&ready, 1, 100) > 0) {
                char buffer[4096];
                const ssize_t got = ::read(output_, buffer, sizeof buffer);
                if (got <= 0) return false;
                text_.append(buffer, static_cast<size_t>(got));
            }
        }
        return false;
    }
    void EndInput() {
        if (input_ >= 0) ::close(input_);
        input_ = -1;
    }
    int Finish() {
        while (WaitFor("\x01")) {
        }
        int status = -1;
        if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Output() const { return seen_ + text_; }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string text_;
    std::string seen_;
};

std::string Xdo(const std::vector<std::string>& args) {
    bool ok = false;
    std::string out = orvo::test::Xdotool(args, &ok);
    EXPECT_TRUE(ok) << args[0];
    return out;
}

// A person signs on the ink surface by hand while comhost is live: every
// pointer motion of the drag reaches the stroke, which the script reads
// back once live mode ends.
TEST(PlenvoSignatureWindow, PersonSignsInLiveMode) {
    orvo::test::ResetTestEnvironment();
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display: run under xvfb-run";
    const std::string folder = orvo::test::MakeTempFolder("live");
    orvo::test::WriteFile(folder + "/script.txt", "register " + kModule +
                                                      "\ncreate OrvoPlenvo.Plenvo\nplace 20 20 300 100\n"
                                                      "call SetImage 999\ncall SetInkSize 300 100\nlive\n"
                                                      "screenshot " + folder + "/live.png\n"
                                                      "call CreateStrokeString\nget StrokeString\nrelease\n");
    LiveComhost comhost(folder + "/script.txt");
    ASSERT_GT(comhost.Pid(), 0);
    ASSERT_TRUE(comhost.WaitFor("live")) << comhost.Output();
    const std::string window = orvo::test::FindVisibleWindow(comhost.Pid(), "^comhost$");
    ASSERT_FALSE(window.empty());
    const std::string geometry = Xdo({"getwindowgeometry", "--shell", window});
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(geometry.c_str() + geometry.find("X="), "X=%d\nY=%d", &x, &y), 2) << geometry;
    auto move = [&](int cx, int cy) {
        Xdo({"mousemove", std::to_string(x + 20 + cx), std::to_string(y + 20 + cy)});
        orvo::test::RunProgram({"/bin/sleep", "0.03"});
    };
    // A zigzag: its corners only exist in the motion between press and release.
    move(20, 50);
    Xdo({"mousedown", "1"});
    for (int i = 1; i <= 12; ++i) move(20 + i * 20, i % 2 ? 20 : 80);
    Xdo({"mouseup", "1"});
    move(290, 95);
    orvo::test::RunProgram({"/bin/sleep", "0.3"});
    comhost.EndInput();
    EXPECT_EQ(comhost.Finish(), 0) << comhost.Output();
    const std::string output = comhost.Output();
    ASSERT_NE(output.find("live ended"), std::string::npos) << output;
    EXPECT_EQ(output.find("get StrokeString = BSTR \"\""), std::string::npos) << output;
    const Picture shot = Shot(folder + "/live.png", output);
    // Every corner of the zigzag is inked, not only the first and last points.
    for (int i = 2; i <= 11; ++i) {
        const int cx = 20 + i * 20, cy = i % 2 ? 20 : 80;
        EXPECT_GE(Count(shot, cx - 3, cy - 3, cx + 3, cy + 3, Dark), 1) << cx << "," << cy;
    }
}

}  // namespace
}  // namespace plenvo
