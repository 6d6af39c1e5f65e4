// A person signing in the capture window: the stand-in viewer signs a PDF
// with no pad script, and xdotool draws, types and presses the buttons on
// the display ctest runs under.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "pdfhost_runner.h"
#include "platform/com/variant.h"
#include "platform/winapi/process.h"
#include "support/test_env.h"
#include "tools/padcontrol/pad_ink.h"
#include "tools/pdfhost/sample_pdf.h"

namespace pdfplugin_test {
namespace {

using orvo::test::FileExists;
using orvo::test::MakeTempFolder;
using orvo::test::ReadFile;
using orvo::test::RunProgram;
using orvo::test::WriteFile;

// Runs xdotool with the given arguments; its status and output are not looked at.
void Xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "/usr/bin/xdotool");
    RunProgram(args);
}

class CaptureWindow : public ::testing::Test {
protected:
    // Registers the pad controls, clears any pad script so the real window opens, and sets
    // ORVO_PAD_RECORD so that capture calls are written to pad.record, where Recorded looks for
    // them.
    void SetUp() override {
        folder_ = MakeTempFolder("window");
        std::string out;
        ASSERT_TRUE(RegisterPadControls(&out)) << out;
        unsetenv("ORVO_PAD_SCRIPT");
        record_ = folder_ + "/pad.record";
        setenv("ORVO_PAD_RECORD", record_.c_str(), 1);
        in_ = folder_ + "/in.pdf";
        out_ = folder_ + "/signed.pdf";
    }
    // Signs `pdf` with the field `field` and waits for the window titled after it.
    void Start(const std::string& pdf = pdfhost::SamplePdf(0), const std::string& field = "Signature1") {
        WriteFile(in_, pdf);
        orvo::process::StartOptions options;
        // pdfhost signs in_ into out_ with the current plug-in and the full tables, using the
        // named signature field.
        options.argv = {std::string(ORVO_BIN_DIR) + "/pdfhost", "sign", PluginPath(""), TablesPath("full"), in_,
                        out_, "--field", field};
        pid_ = orvo::process::Start(options).pid;
        ASSERT_GT(pid_, 0);
        // The title is anchored at both ends, so only the window for this exact field matches.
        window_ = FindWindow("^Signature - " + field + "$");
        ASSERT_FALSE(window_.empty()) << "no capture window";
    }
    void TearDown() override {
        unsetenv("ORVO_PAD_RECORD");
        if (pid_ > 0) {
            orvo::process::Terminate(pid_);
            orvo::process::Wait(pid_, -1);
        }
    }

    std::string FindWindow(const std::string& title) {
        // Polls every 100 ms for up to 30 s, and gives up early once the process has exited, since
        // its window can then never appear.
        for (int waited = 0; waited < 30000; waited += 100) {
            std::string out;
            RunProgram({"/usr/bin/xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(pid_),
                        "--name", title},
                       &out);
            // Several windows can match; the first id listed is used.
            if (!out.empty()) return out.substr(0, out.find('\n'));
            if (!orvo::process::IsRunning(pid_)) return "";
            RunProgram({"/bin/sleep", "0.1"});
        }
        return "";
    }
    // Positions are in the window; the drawing area lies below one line of text.
    void Draw() {
        // Presses at (60,60), drags through (150,120) and releases at (300,80), giving one stroke
        // of three points in the drawing area.
        Xdotool({"mousemove", "--window", window_, "60", "60", "mousedown", "1"});
        Xdotool({"mousemove", "--window", window_, "150", "120"});
        Xdotool({"mousemove", "--window", window_, "300", "80", "mouseup", "1"});
    }
    void Keys(const std::string& keys) {
        // Keys go to the focused window, so focus is moved there and waited for first;
        // --clearmodifiers keeps held modifiers out of the keystroke.
        Xdotool({"windowfocus", "--sync", window_});
        Xdotool({"key", "--clearmodifiers", keys});
    }
    int Finish() {
        // Waits up to 60 s and returns the exit code, or -1 if the process did not exit normally;
        // pid_ is reset so that TearDown does not stop it again.
        const auto result = orvo::process::Wait(pid_, 60000);
        pid_ = -1;
        return result.status == orvo::process::WaitStatus::Exited ? result.exitCode : -1;
    }
    std::string Record() const { return FileExists(record_) ? ReadFile(record_) : ""; }
    bool Recorded(const std::string& line) const {
        // The trailing newline means the text must end where a record line ends, so a line that
        // merely starts with it does not count.
        return Record().find(line + "\n") != std::string::npos;
    }

    std::string folder_, record_, in_, out_, window_;
    int pid_ = -1;
};

TEST_F(CaptureWindow, DrawnInkAndTypedReasonAreSigned) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Draw();
    Xdotool({"windowfocus", "--sync", window_});
    Xdotool({"type", "--delay", "20", "Approved by me"});
    Keys("Return");
    ASSERT_EQ(Finish(), 0) << Record();
    // Call 4 must return true, call 5 must give the typed reason and call 8 an empty string, as
    // for an accepted window.
    EXPECT_TRUE(Recorded("capture call 4 -> BOOL true")) << Record();
    EXPECT_TRUE(Recorded("capture call 5 -> BSTR \"Approved by me\"")) << Record();
    EXPECT_TRUE(Recorded("capture call 8 -> BSTR \"\"")) << Record();
    // The signature carries the drawn stroke, not an empty one.
    EXPECT_EQ(Record().find("capture call 3 -> BSTR \"" + padcontrol::ClearText({}) + "\""), std::string::npos)
        << Record();
    ASSERT_TRUE(FileExists(out_));
    // The reason typed in the window must be written into the signed PDF.
    EXPECT_NE(ReadFile(out_).find("/Reason (Approved by me)"), std::string::npos);
    const HostRun valid = RunPdfhost({"validate", PluginPath(""), TablesPath("full"), out_});
    // A separate pdfhost run validates the signed output.
    EXPECT_TRUE(valid.Has("atom \"VezEdoz Signature Valid\"")) << valid.Text();
}

TEST_F(CaptureWindow, CancelWritesNoFile) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Draw();
    Keys("Escape");
    // Any normal exit will do; what counts is the false capture result and the missing output.
    ASSERT_NE(Finish(), -1);
    EXPECT_TRUE(Recorded("capture call 4 -> BOOL false")) << Record();
    EXPECT_FALSE(FileExists(out_));
}

TEST_F(CaptureWindow, AcceptWaitsForInk) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Xdotool({"windowfocus", "--sync", window_});
    Xdotool({"type", "--delay", "20", "no ink"});
    Keys("Return");
    // After half a second the window must still be open with no capture result recorded, because
    // Return without ink does not accept.
    RunProgram({"/bin/sleep", "0.5"});
    EXPECT_TRUE(orvo::process::IsRunning(pid_));
    EXPECT_EQ(Record().find("capture call 4"), std::string::npos) << Record();
    Keys("Escape");
    ASSERT_NE(Finish(), -1);
    EXPECT_TRUE(Recorded("capture call 4 -> BOOL false")) << Record();
}

// A field name stored in PDFDocEncoding reaches the window as text: in its
// title and in the line above the drawing area (the screenshot shows it).
TEST_F(CaptureWindow, ShowsTheFieldName) {
    // name is the text the window must show; the sample PDF is given the field in its stored
    // encoding.
    const std::string name = "Unterschrift M\xC3\xBCller";
    ASSERT_NO_FATAL_FAILURE(Start(pdfhost::SamplePdfWithField("Unterschrift M\xFCller"), name));
    std::string title;
    RunProgram({"/usr/bin/xdotool", "getwindowname", window_}, &title);
    // getwindowname ends its output with a newline.
    EXPECT_EQ(title, "Signature - " + name + "\n");
    const std::string shot = folder_ + "/capture.png";
    EXPECT_EQ(RunProgram({"import", "-window", window_, shot}), 0);
    // The screenshot is kept only when ORVO_KEEP_SCREENSHOTS names a folder.
    if (const char* keep = std::getenv("ORVO_KEEP_SCREENSHOTS"); keep && *keep) {
        WriteFile(std::string(keep) + "/capture_field_name.png", ReadFile(shot));
    }
    Keys("Escape");
    ASSERT_NE(Finish(), -1);
    // Call 9 must have received the field name as text, escaped the way the record writes strings,
    // and returned nothing.
    EXPECT_TRUE(Recorded("capture call 9 BSTR \"" + orvo::com::EscapeText(name) + "\" -> EMPTY")) << Record();
}

}  // namespace
}  // namespace pdfplugin_test
