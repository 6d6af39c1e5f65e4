// The control's own dialogs and the pointer leaving its ink surface in
// comhost's real window: "Select Device" shows the pad selection dialog
// with its frame, option buttons and captions, used with real clicks and
// keys; "View Log" shows the log viewer; the surface turns white when the
// pointer leaves it. comhost says where each dialog's windows are; the
// screenshots are checked by their pixels there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>

#include "controls/formimage/logic/pad_model_form.h"
#include "controls/formimage/logic/picture_io.h"
#include "platform/winapi/registry.h"
#include "support/comhost_script.h"
#include "support/screen_wait.h"
#include "support/test_env.h"
#include "support/x_windows.h"

namespace plenvo {
namespace {

const std::string kModule = std::string(ORVO_LIB_DIR) + "/Plenvo.so";

// One "dialog KIND "LABEL" X Y W H [on|off] [disabled] ["VALUE"]" line of comhost.
struct Shown {
    std::string kind, label, rest;
    int x = 0, y = 0, width = 0, height = 0;
    bool Has(const std::string& word) const { return (" " + rest + " ").find(" " + word + " ") != std::string::npos; }
};

std::string Unquoted(std::istream& in) {
    std::string text;
    char c = 0;
    in >> std::ws;
    if (in.get() != '"') return text;
    while (in.get(c) && c != '"') {
        if (c == '\\' && in.get(c)) text += c;
        else text += c;
    }
    return text;
}

// The words of `text` one blank apart (wrapping may have changed the blanks).
std::string Words(const std::string& text) {
    std::istringstream in(text);
    std::string word, joined;
    while (in >> word) joined += (joined.empty() ? "" : " ") + word;
    return joined;
}

// The windows comhost reported for the dialog titled `title`, by kind and label.
std::multimap<std::string, Shown> DialogWindows(const std::string& output, const std::string& title) {
    std::multimap<std::string, Shown> found;
    std::istringstream lines(output);
    std::string line;
    bool inside = false;
    while (std::getline(lines, line)) {
        if (line.rfind("dialog ", 0) != 0) {
            inside = false;
            continue;
        }
        std::istringstream in(line.substr(7));
        Shown shown;
        in >> shown.kind;
        shown.label = Unquoted(in);
        in >> shown.x >> shown.y >> shown.width >> shown.height;
        std::getline(in, shown.rest);
        if (shown.kind == "window") inside = shown.label == title;
        if (inside) found.emplace(shown.kind + " " + Words(shown.label), shown);
    }
    return found;
}

Picture ScreenShot(const std::string& file) {
    EXPECT_EQ(orvo::test::RunProgram({"import", "-window", "root", file}), 0);
    auto picture = LoadPictureFile(file);
    return picture.value_or(Picture(1, 1));
}

// Pixels of `area` unlike its top left corner (text, marks, frames).
int Marked(const Picture& shot, const Shown& area) {
    const uint32_t ground = shot.Pixel(area.x, area.y) & 0xFFFFFF;
    int n = 0;
    for (int y = area.y; y < area.y + area.height && y < shot.Height(); ++y) {
        for (int x = area.x; x < area.x + area.width && x < shot.Width(); ++x) n += (shot.Pixel(x, y) & 0xFFFFFF) != ground;
    }
    return n;
}

// Pixels of `area` that differ between two screenshots.
int Changed(const Picture& before, const Picture& after, const Shown& area) {
    int n = 0;
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) n += before.Pixel(x, y) != after.Pixel(x, y);
    }
    return n;
}

std::string Xdo(const std::vector<std::string>& args) {
    bool ok = false;
    std::string out = orvo::test::Xdotool(args, &ok);
    EXPECT_TRUE(ok) << args[0];
    return out;
}

void ClickAt(const Shown& window) {
    Xdo({"mousemove", std::to_string(window.x + window.width / 2), std::to_string(window.y + window.height / 2)});
    Xdo({"click", "1"});
}

// The signature area of 300 x 100 on the ink surface, at (20, 20) of comhost's window.
const std::vector<std::string> kInkArea = {"register " + kModule, "create OrvoPlenvo.Plenvo", "place 20 20 300 100",
                                           "call SetImage 999", "call SetInkSize 300 100"};

TEST(PlenvoForms, SelectDeviceShowsThePadDialogAndStoresTheModel) {
    orvo::test::ResetTestEnvironment();
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display: run under xvfb-run";
    const std::string folder = orvo::test::MakeTempFolder("paddialog");
    orvo::test::ComhostSession comhost;
    ASSERT_GT(comhost.Pid(), 0);
    comhost.Run(kInkArea);
    comhost.Run({"menu Wexmoor/Select Device", "click 150 50 right"});
    ASSERT_TRUE(comhost.WaitFor("dialog end")) << comhost.Output();
    auto windows = DialogWindows(comhost.Output(), kPadModelCaption);
    auto one = [&](const std::string& key) {
        const auto found = windows.find(key);
        EXPECT_NE(found, windows.end()) << key << "\n" << comhost.Output();
        return found == windows.end() ? Shown{} : found->second;
    };
    const Shown dialog = one(std::string("window ") + kPadModelCaption);
    const Shown frame = one("frame Auto-Detection");
    const Shown enabled = one("option Enabled");
    const Shown disabled = one("option Disabled");
    const Shown label = one("text Model*:");
    const Shown model = one("field txtModel");
    const Shown purpose = one("text " + Words(kPadModelPurpose));
    const Shown hint = one("text " + Words(kPadModelNoneHint));
    const Shown accept = one("button &Accept");
    const Shown cancel = one("button &Cancel");
    ASSERT_FALSE(HasFailure());
    // No stored model: detection on, the model greyed.
    EXPECT_TRUE(enabled.Has("on"));
    EXPECT_TRUE(disabled.Has("off"));
    EXPECT_TRUE(label.Has("disabled"));
    EXPECT_TRUE(model.Has("disabled"));
    // The options, the label and the model lie in the frame.
    for (const Shown* inner : {&enabled, &disabled, &label, &model}) {
        EXPECT_GE(inner->x, frame.x);
        EXPECT_LE(inner->x + inner->width, frame.x + frame.width);
        EXPECT_GE(inner->y, frame.y);
        EXPECT_LE(inner->y + inner->height, frame.y + frame.height);
    }

    // On the screen: every caption drawn where the dialog put it.
    Picture before;
    EXPECT_TRUE(orvo::test::SeenWithin([&] {
        before = ScreenShot(folder + "/dialog.png");
        orvo::test::Mismatches m;
        m.Expect("the frame's caption and border", Marked(before, frame), 100);
        m.Expect("the Enabled option", Marked(before, enabled), 30);
        m.Expect("the Disabled option", Marked(before, disabled), 30);
        m.Expect("the model's label", Marked(before, label), 10);
        m.Expect("the purpose", Marked(before, purpose), 1000);
        m.Expect("the hint", Marked(before, hint), 200);
        m.Expect("Accept", Marked(before, accept), 30);
        m.Expect("Cancel", Marked(before, cancel), 30);
        return m.Text();
    }));

    // Disabled: the model's box wakes up and takes the focus; typed into,
    // Accept stores the model and says so in a box of its own.
    const std::string window = orvo::test::FindVisibleWindow(comhost.Pid(), std::string("^") + kPadModelCaption + "$");
    ASSERT_FALSE(window.empty()) << comhost.Output();
    Xdo({"windowfocus", "--sync", window});
    ClickAt(disabled);
    EXPECT_TRUE(orvo::test::SeenWithin([&] {
        const Picture after = ScreenShot(folder + "/disabled.png");
        orvo::test::Mismatches m;
        m.Expect("changed pixels of the options", Changed(before, after, enabled) + Changed(before, after, disabled), 10);
        m.Expect("changed pixels of the model's box", Changed(before, after, model), 10);
        m.Expect("changed pixels of its label", Changed(before, after, label), 5);
        return m.Text();
    }));
    Xdo({"type", "--delay", "20", "Tablet 9"});
    ClickAt(accept);
    ASSERT_TRUE(comhost.WaitFor("msgbox Accept\t")) << comhost.Output();
    const std::string box = orvo::test::FindVisibleWindow(comhost.Pid(), "^Accept$");
    ASSERT_FALSE(box.empty()) << comhost.Output();
    Xdo({"windowfocus", "--sync", box});
    Xdo({"key", "Return"});
    ASSERT_TRUE(comhost.WaitFor("msgbox answered ok")) << comhost.Output();
    comhost.Send("release");
    const orvo::test::ComhostRun run = comhost.End();
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.Has(std::string("msgbox Accept\t") + kPadModelAccepted)) << run.output;
    EXPECT_EQ(orvo::reg::GetString(orvo::reg::Hive::CurrentUser, "Software\\Orvo\\Velmora", "WexmoorModel"),
              std::optional<std::string>("Tablet 9"));
}

TEST(PlenvoForms, ViewLogShowsTheLogViewer) {
    orvo::test::ResetTestEnvironment();
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display: run under xvfb-run";
    const std::string folder = orvo::test::MakeTempFolder("viewer");
    orvo::test::ComhostSession comhost;
    ASSERT_GT(comhost.Pid(), 0);
    comhost.Run(kInkArea);
    // Three lines of trace.
    comhost.Run({"put EnableLogging true", "call SetLogFile \"" + folder + "/trace.txt\"", "call SetImage 999",
                 "menu Debug Logging/View Log", "click 150 50 right"});
    ASSERT_TRUE(comhost.WaitFor("dialog end")) << comhost.Output();
    auto windows = DialogWindows(comhost.Output(), "Log File Viewer");
    ASSERT_EQ(windows.count("field txtLogFile"), 1u) << comhost.Output();
    const Shown text = windows.find("field txtLogFile")->second;
    // A box with room for many lines, filling the viewer.
    EXPECT_GT(text.height, 200) << comhost.Output();
    EXPECT_GT(text.width, 400) << comhost.Output();
    EXPECT_TRUE(orvo::test::SeenWithin([&] {
        const Picture shot = ScreenShot(folder + "/viewer.png");
        // Rows with text in them, in separate lines.
        int lines = 0;
        bool previous = false;
        for (int y = text.y; y < text.y + text.height; ++y) {
            bool dark = false;
            for (int x = text.x + 4; x < text.x + text.width - 20 && !dark; ++x) {
                const uint32_t p = shot.Pixel(x, y);
                dark = ((p >> 16) & 0xFF) < 90 && ((p >> 8) & 0xFF) < 90 && (p & 0xFF) < 90;
            }
            lines += dark && !previous;
            previous = dark;
        }
        orvo::test::Mismatches m;
        m.Expect("lines of text in the viewer", lines, 3);
        return m.Text();
    }));
    const std::string window = orvo::test::FindVisibleWindow(comhost.Pid(), "^Log File Viewer$");
    ASSERT_FALSE(window.empty()) << comhost.Output();
    Xdo({"windowfocus", "--sync", window});
    Xdo({"key", "Escape"});
    comhost.Send("echo viewer-closed");
    ASSERT_TRUE(comhost.WaitFor("viewer-closed")) << comhost.Output();
    comhost.Send("release");
    const orvo::test::ComhostRun run = comhost.End();
    ASSERT_EQ(run.status, 0) << run.output;
}

// SetInkSize makes the control the surface's size: the pointer leaving the
// surface leaves the control, and only the site's leave tells it. The
// surface is grey under the pointer and white once it left; with a stroke
// on it, the page hears of the new stroke text.
TEST(PlenvoForms, InkSurfaceTurnsWhiteWhenThePointerLeaves) {
    orvo::test::ResetTestEnvironment();
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display: run under xvfb-run";
    const std::string folder = orvo::test::MakeTempFolder("leave");
    orvo::test::ComhostSession comhost;
    ASSERT_GT(comhost.Pid(), 0);
    comhost.Run(kInkArea);
    comhost.Run({"drag 30,50 120,30 200,70", "move 250 40"});
    // comhost's screenshots show its window's body: the control at (20, 20).
    // The surface's lower band, below the stroke and the pointer.
    auto surface = [](const Picture& shot, uint32_t rgb) {
        int n = 0;
        for (int y = 100; y < 120; ++y) {
            for (int x = 20; x < 320; ++x) n += (shot.Pixel(x, y) & 0xFFFFFF) == rgb;
        }
        return n;
    };
    const std::string inside = folder + "/inside.png", outside = folder + "/outside.png";
    EXPECT_TRUE(comhost.Shows(inside, [&] {
        const Picture shot = LoadPictureFile(inside).value_or(Picture(1, 1));
        orvo::test::Mismatches m;
        m.Expect("grey pixels under the pointer", surface(shot, 0xC0C0C0), 300 * 20);
        return m.Text();
    }));
    comhost.Run({"echo before-leaving", "leave"});
    EXPECT_TRUE(comhost.Shows(outside, [&] {
        const Picture shot = LoadPictureFile(outside).value_or(Picture(1, 1));
        orvo::test::Mismatches m;
        m.Expect("white pixels once the pointer left", surface(shot, 0xFFFFFF), 300 * 20);
        m.Expect("grey pixels once the pointer left", surface(shot, 0xC0C0C0), 0, 0);
        return m.Text();
    }));
    comhost.Send("release");
    const orvo::test::ComhostRun run = comhost.End();
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string after = run.output.substr(run.output.find("before-leaving"));
    EXPECT_NE(after.find("event onsignaturechange"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace plenvo
