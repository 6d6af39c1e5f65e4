/*
 * Sets up the GUI suite's shared pieces. Two global gtest environments start the wx toolkit, then
 * the program's crypto providers and image handlers. The free helpers pump events and feed real
 * pointer and key input through wxUIActionSimulator. FrameTest gives each test a fresh environment
 * folder, sends message boxes to a log file through an environment variable, and hands its
 * RunnerOptions to the ConnectionFiles singleton before any frame exists. TearDown destroys the
 * frame and then detaches the options, in that order.
 */
#include "ui_support.h"

#include <cstdlib>
#include <sstream>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "launcher/app/connection_files.h"
#include "launcher/ui/main_frame.h"
#include "platform/helpers/crypto.h"
#include "support/test_env.h"
#include "support/wx_toolkit.h"

namespace orvo::uitest {

namespace {

// The program registers its image handlers first thing; without them the
// window icon opens a log dialog that keeps the process alive. Runs after
// the toolkit's start, which is registered first.
class ProgramStart : public ::testing::Environment {
public:
    void SetUp() override {
        orvo::crypto::LoadDefaultProviders();
        // Without a display the toolkit is not started, so image handlers are added only when it
        // was.
        if (orvo::test::WxToolkit::Started()) wxInitAllImageHandlers();
    }
};

[[maybe_unused]] ::testing::Environment* const g_toolkit = orvo::test::StartWxToolkit("ui_tests");
[[maybe_unused]] ::testing::Environment* const g_programStart =
    ::testing::AddGlobalTestEnvironment(new ProgramStart);

}  // namespace

bool HaveDisplay() { return orvo::test::WxToolkit::Started(); }

// Three fixed rounds of pending events, for steps with no condition to wait on.
void Pump() { orvo::test::PumpEvents(3); }

bool PumpUntil(const std::function<bool()>& done) { return orvo::test::PumpUntil(done); }

void MovePointerOver(wxWindow* window) {
    wxUIActionSimulator sim;
    const wxRect rect = window->GetScreenRect();
    sim.MouseMove(rect.GetLeft() + rect.GetWidth() / 3, rect.GetTop() + rect.GetHeight() / 3);
    Pump();
    sim.MouseMove(rect.GetLeft() + rect.GetWidth() / 2, rect.GetTop() + rect.GetHeight() / 2);
    Pump();
}

void Click(wxWindow* window) {
    wxUIActionSimulator sim;
    const wxRect rect = window->GetScreenRect();
    sim.MouseMove(rect.GetLeft() + rect.GetWidth() / 2, rect.GetTop() + rect.GetHeight() / 2);
    Pump();
    sim.MouseClick();
    Pump();
}

void TypeInto(wxTextCtrl* field, const std::string& text) {
    Click(field);
    // Keys go to whatever has the focus: typing elsewhere proves nothing.
    ASSERT_TRUE(PumpUntil([field] { return field->HasFocus(); })) << "the field did not get the focus";
    wxUIActionSimulator sim;
    // Ctrl+A selects the current value so the typed text replaces it; an empty text needs Delete
    // to clear that selection instead.
    sim.Char('a', wxMOD_CONTROL);
    Pump();
    if (text.empty()) {
        sim.Char(WXK_DELETE);
    } else {
        sim.Text(text.c_str());
    }
    EXPECT_TRUE(PumpUntil([field, &text] { return field->GetValue().utf8_string() == text; }))
        << "typed \"" << text << "\", the field holds \"" << field->GetValue().utf8_string() << "\"";
}

std::vector<std::string> MessageLines(const std::string& logPath) {
    std::vector<std::string> lines;
    // A missing log means no message box was shown, so the result is an empty list, not a failure.
    if (!orvo::test::FileExists(logPath)) return lines;
    std::istringstream in(orvo::test::ReadFile(logPath));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void FrameTest::SetUp() {
    // Without a display this fails and returns before anything is set up.
    ORVO_REQUIRE_DISPLAY();
    root_ = orvo::test::ResetTestEnvironment();
    messageLog_ = root_ + "/msgbox.log";
    setenv("ORVO_MSGBOX_LOG", messageLog_.c_str(), 1);
    options_ = std::make_unique<RunnerOptions>();
    // The connection files are given a pointer to options_, which TearDown clears again before the
    // fixture frees the options.
    ConnectionFiles::Instance().SetRunnerOptions(options_.get());
}

void FrameTest::TearDown() {
    if (frame_) {
        // Destroy on a top-level window only schedules deletion; the pump lets it finish while the
        // options are still attached.
        frame_->Destroy();
        Pump();
    }
    ConnectionFiles::Instance().SetRunnerOptions(nullptr);
}

void FrameTest::Open() {
    frame_ = new MainFrame(*options_);
    frame_->Move(10, 10);
    frame_->Show();
    frame_->Raise();
    // An ASSERT here returns only from Open, not from the test that called it.
    ASSERT_TRUE(PumpUntil([this] { return frame_->IsShownOnScreen(); }));
}

}  // namespace orvo::uitest
