// The built imbrel program, under the display ctest runs on.
#include "imbrel_program_fixture.h"

#include <unistd.h>

#include "support/jpeg_samples.h"
#include "support/screen_wait.h"

namespace {

using imbrel_test::ImbrelProgram;
using imbrel_test::kImbrel;

// With DISPLAY cleared, the install run must end by itself within 60 s with exit code 0. It must
// also have written the file-type and server registrations and traced the start, the registry
// update and the exit, but no scan.
TEST_F(ImbrelProgram, InstallRegistersAndEndsWithoutAWindowOrADisplay) {
    WriteConfig("logging=true\n");
    environment.push_back({"DISPLAY", ""});  // an install script on a server
    ASSERT_TRUE(Start({"-install"}));
    auto result = orvo::process::Wait(pid, 60000);
    ASSERT_EQ(result.status, orvo::process::WaitStatus::Exited);
    EXPECT_EQ(result.exitCode, 0);
    // pid is reset so TearDown does not stop a process that has already exited.
    pid = -1;
    using orvo::reg::Hive;
    EXPECT_EQ(orvo::reg::GetString(Hive::ClassesRoot, ".ibd", ""), "Imbrel.Document");
    EXPECT_EQ(orvo::reg::GetString(Hive::ClassesRoot, std::string("CLSID\\") + imbrel::kServerClassId + "\\LocalServer32", ""),
              kImbrel);
    EXPECT_EQ(orvo::reg::GetDWord(Hive::ClassesRoot, "Imbrel.Document", "EditFlags"), 0x00010000u);
    std::string trace = Trace();
    // The three newlines before the start line are part of the match.
    EXPECT_NE(trace.find("\n\n\nCImbrelApp::InitInstance - Starting Imbrel...\n"), std::string::npos);
    EXPECT_NE(trace.find("CImbrelApp::InitInstance - Updating registry\n"), std::string::npos);
    EXPECT_NE(trace.find("CImbrelApp::ExitInstance - Exiting imbrel instance\n"), std::string::npos);
    EXPECT_EQ(trace.find("CImbrelDoc::OnScanPage"), std::string::npos);
}

// The program runs directly rather than through Start, with only SANE_CONFIG_DIR set and no config
// file written, so logging is off. The parsing message still reaches stdout twice, yet no trace
// file appears.
TEST_F(ImbrelProgram, ParsingIsPrintedAndTracedOnlyWithLoggingOn) {
    std::string out;
    orvo::test::RunProgram({"/usr/bin/env", "SANE_CONFIG_DIR=" + environment[0].second, kImbrel, "-install",
                            "-d=150"},
                           &out);
    EXPECT_EQ(out, "Parsing parameters\nParsing parameters\n");
    EXPECT_EQ(Trace(), "");
}

// Help must be printed with exit code 0 even with an empty DISPLAY. rfind at position 0 checks
// that the output begins with the usage line.
TEST_F(ImbrelProgram, HelpIsPrintedWithoutADisplay) {
    std::string out;
    EXPECT_EQ(orvo::test::RunProgram({"/usr/bin/env", "DISPLAY=", kImbrel, "--help"}, &out), 0);
    EXPECT_EQ(out.rfind("usage: imbrel", 0), 0u) << out;
    EXPECT_NE(out.find("-pt FILE PRINTER"), std::string::npos);
    // An output that leaves a page out keeps the document.
    EXPECT_NE(out.find("the opened document is deleted\n                       when the output holds every page\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(Trace(), "");
}

// With logging on, Page Properties must open first. Return accepts it, and the main window then
// shows the new one-page document. The trace must hold the dialog, scan and callback lines, and
// the debug output file must hold no toolkit assertion.
TEST_F(ImbrelProgram, StartsWithWindowAndInitialScan) {
    WriteConfig("logging=true\n");
    const std::string notes = orvo::paths::Join(root, "debug.log");  // the toolkit's assertions land here
    environment.push_back({"ORVO_DEBUG_OUTPUT", notes});
    ASSERT_TRUE(Start({"-c=1", "-s=2", "-d=100"}));
    std::string dialog = FindWindow("^Page Properties$");
    ASSERT_FALSE(dialog.empty()) << Trace();
    // windowfocus --sync waits until the window has the focus, so the key is not sent elsewhere.
    orvo::test::RunProgram({"/usr/bin/xdotool", "windowfocus", "--sync", dialog});
    orvo::test::RunProgram({"/usr/bin/xdotool", "key", "--clearmodifiers", "Return"});
    // A new document's title, with its page numbers and the program's name.
    EXPECT_FALSE(FindWindow("^Untitled - Page 1 of 1 - Imbrel$").empty()) << Trace();
    std::string trace = Trace();
    for (const char* line : {"CPagePropDlg::OnInitDialog\n", "CImbrelDoc::OnScanPage - Setting twain properties\n",
                             "CImbrelDoc::AcquireCallBack - creating new scanned bitmap\n",
                             "CImbrelDoc::OnScanPage - SUCCESS: 1\n"})
        EXPECT_NE(trace.find(line), std::string::npos) << line;
    const std::string noted = orvo::test::FileExists(notes) ? orvo::test::ReadFile(notes) : "";
    EXPECT_EQ(noted.find("wx assert"), std::string::npos) << noted;
}

// environment[2] is ORVO_MSGBOX_ANSWERS, and "ok" lets the delete confirmation go ahead. Deleting
// the only page must log the question, trace the deletion and bring Page Properties back for a new
// scan.
TEST_F(ImbrelProgram, DeleteKeyAsksAndRescansWhenNoPageIsLeft) {
    environment[2].second = "ok";
    WriteConfig("logging=true\n");
    ASSERT_TRUE(Start({"-c=2", "-s=3", "-d=100"}));
    std::string dialog = FindWindow("^Page Properties$");
    ASSERT_FALSE(dialog.empty());
    orvo::test::RunProgram({"/usr/bin/xdotool", "windowfocus", "--sync", dialog});
    orvo::test::RunProgram({"/usr/bin/xdotool", "key", "--clearmodifiers", "Return"});
    std::string main = FindWindow("Page 1 of 1");
    ASSERT_FALSE(main.empty()) << Trace();
    orvo::test::RunProgram({"/usr/bin/xdotool", "windowfocus", "--sync", main});
    orvo::test::RunProgram({"/usr/bin/xdotool", "key", "--clearmodifiers", "Delete"});
    EXPECT_FALSE(FindWindow("^Page Properties$").empty()) << Trace();
    std::string asked = orvo::test::FileExists(boxes) ? orvo::test::ReadFile(boxes) : "";
    EXPECT_NE(asked.find("Are you sure you want to delete page 1?"), std::string::npos) << asked;
    EXPECT_NE(Trace().find("Deleting current page\n"), std::string::npos);
}

// Select Source is offered only when dll.conf names a backend. With the test backend, File then l
// records a choice prompt in the prompt log; with an empty dll.conf, nothing is recorded after 3
// s.
TEST_F(ImbrelProgram, SelectSourceIsThereOnlyWithAScanner) {
    struct Case {
        const char* name;
        const char* backends;  // dll.conf
        bool offered;
    };
    const Case cases[] = {{"the test device", "test\n", true}, {"no scanner", "", false}};
    // The chooser goes through the prompt seam: this unattended run records
    // it and counts it as cancelled.
    const std::string prompts = orvo::paths::Join(root, "prompts.log");
    environment.push_back({"ORVO_PROMPT_LOG", prompts});
    auto asked = [&] {
        return orvo::test::FileExists(prompts) &&
               orvo::test::ReadFile(prompts).find("choice\tSelect Source\tSelect Source") != std::string::npos;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The prompt log is removed before each run, so any record comes from this run.
        unlink(prompts.c_str());
        // environment[0] is the SANE configuration folder, so this rewrites the backend list the
        // program reads at start.
        orvo::test::WriteFile(orvo::paths::Join(environment[0].second, "dll.conf"), c.backends);
        ASSERT_TRUE(Start({}));
        if (c.offered) {
            // The scan at start-up asks first; cancelled, it leaves an empty document.
            std::string dialog = FindWindow("^Page Properties$");
            ASSERT_FALSE(dialog.empty());
            Keys(dialog, {"Escape"});
        }
        std::string main = FindWindow("^Untitled - Imbrel$");
        ASSERT_FALSE(main.empty());
        Keys(main, {"alt+f"});
        // The half-second pause lets the menu open before the item's key is sent.
        Pause("0.5");
        Xdotool({"key", "--clearmodifiers", "l"});
        if (c.offered) {
            EXPECT_TRUE(orvo::test::SeenWithin([&] { return asked() ? "" : "no Select Source asked"; }, 30000));
        } else {
            Pause("3");
            EXPECT_FALSE(asked());
        }
        // Each case stops its own process and resets pid, so the next Start and TearDown do not
        // act on it.
        orvo::process::Terminate(pid);
        orvo::process::Wait(pid, -1);
        pid = -1;
    }
}

// With ORVO_PROMPT_LOG set, the About box is recorded as a form prompt and no window opens. With
// only SANE_CONFIG_DIR left, a real About window opens, Return closes it, and no prompt log
// appears.
TEST_F(ImbrelProgram, AboutIsAskedThroughThePromptSeam) {
    struct Case {
        const char* name;
        bool recorded;  // an unattended run records the box; otherwise its window shows
    };
    const Case cases[] = {{"unattended", true}, {"with a person", false}};
    const std::string prompts = orvo::paths::Join(root, "prompts.log");
    orvo::test::WriteFile(orvo::paths::Join(environment[0].second, "dll.conf"), "");  // no scan at start
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unlink(prompts.c_str());
        // A run with any prompt or message-box record is unattended.
        const auto kept = environment;
        if (c.recorded) {
            environment.push_back({"ORVO_PROMPT_LOG", prompts});
        } else {
            // resize(1) keeps only SANE_CONFIG_DIR and drops the message-box log and answer.
            environment.resize(1);  // the scanner's configuration only
        }
        ASSERT_TRUE(Start({}));
        environment = kept;
        if (!c.recorded) {
            // Without a scanner the start says so in a box of its own first.
            std::string box = FindWindow("^Imbrel$");
            ASSERT_FALSE(box.empty());
            Keys(box, {"Return"});
        }
        std::string main = FindWindow("^Untitled - Imbrel$");
        ASSERT_FALSE(main.empty());
        Keys(main, {"alt+h"});
        Pause("0.5");
        Xdotool({"key", "--clearmodifiers", "a"});
        if (c.recorded) {
            EXPECT_TRUE(orvo::test::SeenWithin(
                [&] {
                    const bool asked = orvo::test::FileExists(prompts) &&
                                       orvo::test::ReadFile(prompts).find(
                                           "form\tAbout Imbrel\tImbrel Version 1.0") != std::string::npos;
                    return asked ? "" : "no About Imbrel recorded";
                },
                30000));
            // The short 1 s lookup only confirms that no About window shows.
            EXPECT_TRUE(FindWindow("^About Imbrel$", 1000).empty());
        } else {
            std::string about = FindWindow("^About Imbrel$");
            ASSERT_FALSE(about.empty());
            Keys(about, {"Return"});
            // Lookups of 200 ms each are repeated until the window is gone, for up to 30 s.
            EXPECT_TRUE(orvo::test::SeenWithin(
                [&] { return FindWindow("^About Imbrel$", 200).empty() ? "" : "the About box stays open"; },
                30000));
            EXPECT_FALSE(orvo::test::FileExists(prompts));
        }
        orvo::process::Terminate(pid);
        orvo::process::Wait(pid, -1);
        pid = -1;
    }
}

// Ctrl+A on the main window opens Adjust Image and Escape closes it. Closing must store the
// "Preview Adjustments" DWORD under the current user's key.
TEST_F(ImbrelProgram, AdjustKeyOpensTheDialogThatStoresItsPreviewSetting) {
    WriteConfig("logging=true\n");
    ASSERT_TRUE(Start({"-c=1", "-s=3", "-d=100"}));
    std::string dialog = FindWindow("^Page Properties$");
    ASSERT_FALSE(dialog.empty());
    orvo::test::RunProgram({"/usr/bin/xdotool", "windowfocus", "--sync", dialog});
    orvo::test::RunProgram({"/usr/bin/xdotool", "key", "--clearmodifiers", "Return"});
    std::string main = FindWindow("Page 1 of 1");
    ASSERT_FALSE(main.empty()) << Trace();
    orvo::test::RunProgram({"/usr/bin/xdotool", "windowfocus", "--sync", main});
    orvo::test::RunProgram({"/usr/bin/xdotool", "key", "--clearmodifiers", "ctrl+a"});
    std::string adjust = FindWindow("^Adjust Image$");
    ASSERT_FALSE(adjust.empty());
    orvo::test::RunProgram({"/usr/bin/xdotool", "windowfocus", "--sync", adjust});
    orvo::test::RunProgram({"/usr/bin/xdotool", "key", "--clearmodifiers", "Escape"});
    bool closed = false;
    // Up to 100 tries with 0.1 s sleeps give the value about 10 s to appear after the key is sent.
    for (int i = 0; i < 100 && !closed; ++i) {
        closed = orvo::reg::GetDWord(orvo::reg::Hive::CurrentUser,
                                     "Software\\Local AppWizard-Generated Applications\\Imbrel\\Adjustments",
                                     "Preview Adjustments")
                     .has_value();
        if (!closed) orvo::test::RunProgram({"/bin/sleep", "0.1"});
    }
    EXPECT_TRUE(closed);  // the preview check is stored when the dialog goes
}

}  // namespace

// ibdtool and the program read a file with one reader and give one
// verdict, whatever the file's name ends with.
TEST_F(ImbrelProgram, IbdtoolAndTheProgramGiveOneVerdictWhateverTheName) {
    // ibdtool is built into the same folder as the program.
    const std::string tool = std::string(ORVO_BIN_DIR) + "/ibdtool";
    const std::string folder = orvo::test::MakeTempFolder("verdict");
    // 100 random bytes with neither a NUL nor a line feed.
    std::string random(100, '\0');
    // The fixed seed gives the same bytes on every run. Each step is a linear congruential update
    // whose top byte becomes the next character, and NUL or line feed is replaced by 'x'.
    uint32_t seed = 4242;
    for (char& c : random) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
        if (c == '\0' || c == '\n') c = 'x';
    }
    struct Case {
        const char* name;
        const char* file;
        bool document;
    };
    // One real document without the extension, and random bytes with and without .ibd: the verdict
    // must not follow the file name.
    const Case cases[] = {
        {"a document named without .ibd", "chart", true},
        {"100 random bytes", "random.ibd", false},
        {"100 random bytes named without .ibd", "random", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = orvo::paths::Join(folder, c.file);
        if (c.document)
            ASSERT_EQ(orvo::test::RunProgram({tool, "make", path, "--title", "Ward 7", "40x30:8"}), 0);
        else
            orvo::test::WriteFile(path, random);
        std::string dump;
        // In sh -c, $0 is the tool and $1 the path, and 2>&1 puts the tool's error text into dump.
        // The exit code must be 0 for a document and 1 otherwise.
        EXPECT_EQ(orvo::test::RunProgram({"/bin/sh", "-c", "exec \"$0\" dump \"$1\" 2>&1", tool, path}, &dump),
                  c.document ? 0 : 1);
        // The message-box log is removed, so only this run's box is compared.
        unlink(boxes.c_str());
        ASSERT_TRUE(Start({path}));
        if (c.document) {
            EXPECT_EQ(dump.rfind("title=Ward 7 pages=1 form=flat\n", 0), 0u) << dump;
            EXPECT_FALSE(FindWindow("^Ward 7 - Page 1 of 1 - Imbrel$").empty());
            orvo::process::Terminate(pid);
            orvo::process::Wait(pid, -1);
        } else {
            const std::string refusal = path + " is not an Imbrel document.";
            EXPECT_EQ(dump, "ibdtool: " + refusal + "\n");
            // For a non-document, the program must exit by itself within 60 s. Its box log must
            // hold one line: the title Imbrel, a tab, then the same refusal text ibdtool printed.
            const auto result = orvo::process::Wait(pid, 60000);
            EXPECT_EQ(result.status, orvo::process::WaitStatus::Exited);
            EXPECT_EQ(orvo::test::FileExists(boxes) ? orvo::test::ReadFile(boxes) : "", "Imbrel\t" + refusal + "\n");
            // The process is stopped only when it did not exit by itself.
            if (result.status != orvo::process::WaitStatus::Exited) orvo::process::Terminate(pid);
        }
        pid = -1;
    }
}

namespace {

// Makes a three-page document in both the flat and the compound form and checks the dump. Then
// checks that a 16-bit page is refused, that an unreadable image is refused with its reason, and
// that control bytes in a title are escaped.
TEST(IbdTool, MakesAndDumpsDocumentsInBothForms) {
    orvo::test::ResetTestEnvironment();
    const std::string tool = std::string(ORVO_BIN_DIR) + "/ibdtool";
    std::string folder = orvo::test::MakeTempFolder("ibd");
    std::string image = orvo::paths::Join(folder, "p.pnm");
    // A 4x3 8-bit PNM: the 11-byte header plus 12 pixel bytes, all 0x40.
    orvo::test::WriteFile(image, std::string("P5\n4 3\n255\n") + std::string(12, '\x40'));
    for (const char* form : {"", "--compound"}) {
        std::string doc = orvo::paths::Join(folder, std::string("d") + form + ".ibd");
        // Page specs are "WxH:depth", "@file:resolution" and "WxH:depth:resolution".
        std::vector<std::string> make = {tool, "make", doc, "--title", "Ward 7", "850x1100:1", "@" + image + ":60",
                                         "20x10:24:200"};
        if (*form) make.push_back(form);
        ASSERT_EQ(orvo::test::RunProgram(make), 0) << form;
        std::string out;
        ASSERT_EQ(orvo::test::RunProgram({tool, "dump", doc}, &out), 0);
        // colour 0, 1, 2 follows depth 1, 8, 24. The image sizes match size × resolution / 100
        // rounded down: 4×60/100 gives 2 and 3×60/100 gives 1; 20×200/100 gives 40 and 10×200/100
        // gives 20.
        EXPECT_EQ(out, std::string("title=Ward 7 pages=3 form=") + (*form ? "compound" : "flat") +
                           "\npage 1: type=0 size=0 colour=0 scale=100 resolution=100 image=850x1100:1"
                           "\npage 2: type=0 size=0 colour=1 scale=100 resolution=60 image=2x1:8"
                           "\npage 3: type=0 size=0 colour=2 scale=100 resolution=200 image=40x20:24\n");
    }
    // A 16-bit page spec must make the tool fail.
    EXPECT_NE(orvo::test::RunProgram({tool, "make", orvo::paths::Join(folder, "x.ibd"), "9x9:16"}), 0);

    // A page whose image cannot be read is refused with the reason, and no
    // document is made.
    const std::string repeated = orvo::paths::Join(folder, "repeated.jpg");
    orvo::test::WriteFile(repeated, orvo::test::RepeatedScanJpeg(64, 48, 150));
    const std::string refused = orvo::paths::Join(folder, "refused.ibd");
    std::string said;
    // stderr is folded into said. The run must fail, name the file with its reason, and leave no
    // document behind.
    EXPECT_NE(orvo::test::RunProgram({"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&1", tool, "make", refused, "@" + repeated},
                                     &said),
              0);
    EXPECT_NE(said.find(repeated + ": progressive JPEG of more than 100 scans"), std::string::npos) << said;
    EXPECT_FALSE(orvo::test::FileExists(refused));

    // A title is whatever the file holds: its control bytes never reach the terminal.
    const std::string hostile = orvo::paths::Join(folder, "t.ibd");
    ASSERT_EQ(orvo::test::RunProgram({tool, "make", hostile, "--title", "\x1b[2J\x07W\\7\xff", "4x3:1"}), 0);
    std::string out;
    ASSERT_EQ(orvo::test::RunProgram({tool, "dump", hostile}, &out), 0);
    // The dump writes control bytes, bytes of 0x80 and above, and the backslash as \xHH escapes,
    // so the backslash becomes \x5C while printable bytes stay. Only the part before the first
    // space is compared.
    EXPECT_EQ(out.substr(0, out.find(' ')), "title=\\x1B[2J\\x07W\\x5C7\\xFF");
}

}  // namespace
