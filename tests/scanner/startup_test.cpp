/*
 * Checks start-up from the command line to exit. It tests how switches are parsed into
 * CScanCmdInfo and how a configuration text turns logging on. It also covers the paths
 * InitInstance takes for install, embedding and an ordinary start, and how ExitInstance treats the
 * document when "pf=" was given. StartupHooks lambdas record which start-up steps ran, and in what
 * order. Registry, profile and trace-file reads confirm the effects. Parsing and start-up write
 * into the shared TheApp() object, so every test or case resets it first.
 */
#include <gtest/gtest.h>

#include "platform/helpers/paths.h"
#include "platform/winapi/registry.h"
#include "scanner/core/app_startup.h"
#include "scanner/core/imbrel_app.h"
#include "scanner/core/profile.h"
#include "scanner/core/registration.h"
#include "scanner/core/scan_cmd_info.h"
#include "support/test_env.h"

namespace imbrel {
namespace {

using orvo::reg::Hive;

class Startup : public ::testing::Test {
protected:
    // The environment and the shared app are reset before each test, and the app again afterwards,
    // so registry, profile and option values never carry from one test into the next.
    void SetUp() override {
        orvo::test::ResetTestEnvironment();
        TheApp().Reset();
    }
    void TearDown() override { TheApp().Reset(); }

    // The folder part is cut at the last '/' of the mapped path and created first, so the file can
    // be written into a fresh environment.
    static void WriteConfig(const std::string& text) {
        std::string path = orvo::paths::MapWindowsPath(kConfigFileWindowsPath);
        orvo::paths::MakeFolders(path.substr(0, path.rfind('/')));
        orvo::test::WriteFile(path, text);
    }
    // A missing trace file reads as an empty string, so a test can assert that nothing was traced
    // at all.
    static std::string Trace() {
        std::string path = orvo::paths::MapWindowsPath(kTraceLogWindowsPath);
        return orvo::test::FileExists(path) ? orvo::test::ReadFile(path) : std::string();
    }
};

// Table of single parses. Switch names ignore case ("-install" and "-INSTALL" both set install).
// Values outside the accepted list give -1: "c=3", "d=120" and "s=5" are rejected, while "D=250"
// and "s=4" are accepted. The case of the letter in "t=" and "T=" decides stampTransparent (1 and
// 0). An argument that begins with '/' is a file name. The last argument picks the shell command:
// a path gives FileOpen, an own switch gives FileNew, a base switch such as "-Embedding" gives
// FileOpen, and "-p" gives FilePrint.
TEST(ScanCmdInfo, ParseParamTable) {
    struct Case {
        std::vector<std::string> args;
        // check tests only the fields that case is about; what labels a failing case in the test
        // output.
        std::function<bool(const CScanCmdInfo&)> check;
        const char* what;
    };
    const Case cases[] = {
        {{"-install"}, [](auto& i) { return i.install == 1; }, "install"},
        {{"-INSTALL"}, [](auto& i) { return i.install == 1; }, "install in capitals"},
        {{"-Prt2Pdf"}, [](auto& i) { return i.printToPdf == 1; }, "prt2pdf"},
        {{"-c=2"}, [](auto& i) { return i.colourMode == 2; }, "colour"},
        {{"-c=3"}, [](auto& i) { return i.colourMode == -1; }, "colour outside the list"},
        {{"-D=250"}, [](auto& i) { return i.resolution == 250; }, "resolution"},
        {{"-d=120"}, [](auto& i) { return i.resolution == -1; }, "resolution outside the list"},
        {{"-s=4"}, [](auto& i) { return i.pageSize == 4; }, "size"},
        {{"-s=5"}, [](auto& i) { return i.pageSize == -1; }, "size outside"},
        {{"-f=0"}, [](auto& i) { return i.feeder == 0; }, "feeder off"},
        {{"-F=1"}, [](auto& i) { return i.feeder == 1; }, "feeder on"},
        {{"-t=Copy 1"}, [](auto& i) { return i.stampText == "Copy 1" && i.stampTransparent == 1; }, "t="},
        {{"-T=Copy"}, [](auto& i) { return i.stampText == "Copy" && i.stampTransparent == 0; }, "T="},
        {{"-t"}, [](auto& i) { return i.stampText.empty(); }, "t without ="},
        {{"-PP=Ward Printer"}, [](auto& i) { return i.printerNameOption == "Ward Printer"; }, "PP="},
        {{"-pf=/tmp/out.pdf"}, [](auto& i) { return i.outputFile == "/tmp/out.pdf"; }, "pf="},
        {{"-HOSTNAME=north"}, [](auto& i) { return i.hostName == "north"; }, "hostname"},
        {{"-ubl=7"}, [](auto& i) { return i.ublValue == "7"; }, "ubl"},
        {{"-Embedding"}, [](auto& i) { return i.runEmbedded; }, "embedding"},
        {{"-automation"}, [](auto& i) { return i.runAutomated; }, "automation"},
        {{"/data/a.ibd"},
         [](auto& i) { return i.fileName == "/data/a.ibd" && i.shellCommand == ShellCommand::FileOpen; },
         "a path starting with a slash is no switch"},
        {{"-pf=out", "-prt2pdf", "doc.ibd"},
         [](auto& i) { return i.fileName == "doc.ibd" && i.shellCommand == ShellCommand::FileOpen; },
         "document path last opens it"},
        {{"doc.ibd", "-pf=out"},
         [](auto& i) { return i.fileName == "doc.ibd" && i.shellCommand == ShellCommand::FileNew; },
         "own switch last: new document"},
        {{"doc.ibd", "-Embedding"},
         [](auto& i) { return i.shellCommand == ShellCommand::FileOpen; }, "base switch last: open"},
        {{"-p", "doc.ibd"}, [](auto& i) { return i.shellCommand == ShellCommand::FilePrint; }, "print"},
    };
    // TheApp() is reset before each case because parsing also writes into it.
    for (const auto& c : cases) {
        TheApp().Reset();
        CScanCmdInfo info;
        ParseCommandLine(c.args, info);
        EXPECT_TRUE(c.check(info)) << c.what;
    }
    // "pf=" has an effect outside CScanCmdInfo: it sets TheApp().deleteAtExit to 1.
    TheApp().Reset();
    CScanCmdInfo info;
    ParseCommandLine({"-pf=x"}, info);
    EXPECT_EQ(TheApp().deleteAtExit, 1);
    TheApp().Reset();
}

TEST(Configuration, OnlyTheExactLineSwitchesLoggingOn) {
    struct Case { std::string text; bool on; };
    // Only the exact line "logging=true" counts, ended by "\n", "\r\n" or the end of the text and
    // found on any line. A trailing space, a leading space, a capital letter and "false" all fail.
    // The 13-byte case has a NUL byte after "true", so that line is not exact either.
    const Case cases[] = {
        {"logging=true", true},
        {"logging=true\n", true},
        {"logging=true\r\n", true},
        {"other\nlogging=true\nmore", true},
        {"logging=true ", false},
        {"Logging=true", false},
        {" logging=true", false},
        {"logging=false", false},
        {"", false},
        {std::string("logging=true\0", 13), false},
    };
    for (const auto& c : cases) EXPECT_EQ(ConfigTextSwitchesLoggingOn(c.text), c.on) << c.text;
}

// Install path. The configuration turns tracing on. InitInstance ends with End and never shows the
// window or runs the shell command. It registers the ".ibd" extension, the ProgID, the class id
// and the local server path, and it sets the EditFlags bit.
TEST_F(Startup, InstallRegistersAndEndsWithTheTrace) {
    WriteConfig("logging=true\n");
    orvo::reg::CreateKey(Hive::CurrentUser, std::string(kProfileKey) + "\\View");
    // The value starts at 1. The read further down passes 9 as its default, so a result of 0 shows
    // that install wrote 0 and did not simply remove the value.
    WriteProfileInt("View", "Print Selection", 1);
    StartupHooks hooks;
    // This path is what must come back as the LocalServer32 value.
    hooks.programPath = "/opt/orvo/imbrel";
    bool shown = false, processed = false;
    hooks.showMainWindow = [&] { shown = true; };
    // The assignment yields true, so the hook both records the call and reports success.
    hooks.processShellCommand = [&](const CScanCmdInfo&) { return processed = true; };
    CScanCmdInfo info;
    EXPECT_EQ(InitInstance({"-install"}, hooks, &info), StartOutcome::End);
    EXPECT_FALSE(shown);
    EXPECT_FALSE(processed);
    EXPECT_EQ(GetProfileInt("View", "Print Selection", 9), 0);
    EXPECT_EQ(orvo::reg::GetString(Hive::ClassesRoot, ".ibd", ""), "Imbrel.Document");
    EXPECT_EQ(orvo::reg::GetString(Hive::ClassesRoot, "Imbrel.Document\\CLSID", ""), kServerClassId);
    EXPECT_EQ(orvo::reg::GetString(Hive::ClassesRoot, std::string("CLSID\\") + kServerClassId + "\\LocalServer32", ""),
              "/opt/orvo/imbrel");
    EXPECT_EQ(orvo::reg::GetDWord(Hive::ClassesRoot, "Imbrel.Document", "EditFlags"), 0x00010000u);
    // Without "pf=", the code passed to ExitInstance comes back unchanged.
    EXPECT_EQ(ExitInstance(0), 0);
    std::string trace = Trace();
    // rfind with position 0 checks that the trace begins with three blank lines and the starting
    // message. The lines after it only need to appear somewhere in the trace.
    EXPECT_EQ(trace.rfind("\n\n\nCImbrelApp::InitInstance - Starting Imbrel...\n", 0), 0u) << trace;
    for (const char* line : {"CImbrelApp::InitInstance - Loading leadtools libraries\n",
                             "CScanCmdInfo::ParseParam - Parsing command line parameters: install\n",
                             "CImbrelApp::InitInstance - Updating registry\n", "CImbrelApp::UndoConfirm\n",
                             "CImbrelApp::ExitInstance - Exiting imbrel instance\n"})
        EXPECT_NE(trace.find(line), std::string::npos) << line;
}

// "-Embedding" gives Server. It registers the running object, shows no window and writes no
// class-id key. No configuration is written here, so no trace file is made.
TEST_F(Startup, EmbeddingSkipsRegistrationAndWindow) {
    StartupHooks hooks;
    bool running = false, shown = false;
    hooks.registerRunning = [&] { running = true; };
    hooks.showMainWindow = [&] { shown = true; };
    CScanCmdInfo info;
    EXPECT_EQ(InitInstance({"-Embedding"}, hooks, &info), StartOutcome::Server);
    EXPECT_TRUE(running);
    EXPECT_FALSE(shown);
    EXPECT_FALSE(orvo::reg::KeyExists(Hive::ClassesRoot, std::string("CLSID\\") + kServerClassId));
    EXPECT_EQ(Trace(), "");  // no configuration: no trace file
}

// The hooks run in the order template, shell command, main window, and the shell command receives
// the trailing file name. The parsed options are copied into the app: DPI 200 and colour 1. Size
// and feeder stay -1 because no switch gave them. "T=" gives stamp transparency 0, and the
// lower-case "-hostname" is still recognised.
TEST_F(Startup, OrdinaryStartCopiesTheOptionsAndShowsTheWindow) {
    StartupHooks hooks;
    std::vector<std::string> order;
    hooks.createDocumentTemplate = [&] { order.push_back("template"); };
    hooks.processShellCommand = [&](const CScanCmdInfo& i) {
        order.push_back("shell " + i.fileName);
        return true;
    };
    hooks.showMainWindow = [&] { order.push_back("show"); };
    CScanCmdInfo info;
    EXPECT_EQ(InitInstance({"-d=200", "-c=1", "-T=Copy", "-hostname=north", "-prt2pdf", "a.ibd"}, hooks, &info),
              StartOutcome::Run);
    EXPECT_EQ(order, (std::vector<std::string>{"template", "shell a.ibd", "show"}));
    CImbrelApp& app = TheApp();
    EXPECT_EQ(app.GetDPI(), 200);
    EXPECT_EQ(app.GetColor(), 1);
    EXPECT_EQ(app.GetSize(), -1);
    EXPECT_EQ(app.GetADF(), -1);
    EXPECT_EQ(app.stampTransparent, 0);
    EXPECT_EQ(app.hostName, "north");
    EXPECT_EQ(app.printToPdf, 1);

    // A failed shell command ends the start.
    TheApp().Reset();
    // When the shell command reports failure, start-up ends with End instead of Run.
    hooks.processShellCommand = [](const CScanCmdInfo&) { return false; };
    CScanCmdInfo again;
    EXPECT_EQ(InitInstance({"missing.ibd"}, hooks, &again), StartOutcome::End);
}

// UndoConfirm follows ".ibd" to its ProgID. It creates neither key when they are missing. It ORs
// 0x00010000 into an existing EditFlags, so 0x8 becomes 0x00010008 and the other bits are kept.
TEST_F(Startup, UndoConfirmLeavesMissingKeysAloneAndKeepsOtherBits) {
    UndoConfirm();  // nothing registered: nothing created
    EXPECT_FALSE(orvo::reg::KeyExists(Hive::ClassesRoot, ".ibd"));
    orvo::reg::SetString(Hive::ClassesRoot, ".ibd", "", "Imbrel.Document");
    UndoConfirm();  // the ProgID's key is missing
    EXPECT_FALSE(orvo::reg::KeyExists(Hive::ClassesRoot, "Imbrel.Document"));
    orvo::reg::SetDWord(Hive::ClassesRoot, "Imbrel.Document", "EditFlags", 0x8);
    UndoConfirm();
    EXPECT_EQ(orvo::reg::GetDWord(Hive::ClassesRoot, "Imbrel.Document", "EditFlags"), 0x00010008u);
}

// Each case sets the output state directly on the app and then calls ExitInstance(3). With "pf=",
// the exit code is 0 whatever happens, and the document is deleted only when outputMade is 1 and
// outputFailure is empty. Otherwise a "Keeping" line is traced: it gives the failure text, or "no
// output was made" when the text is empty. Without "pf=", the 3 comes back and the file stays.
TEST_F(Startup, OutputFileSwitchDeletesTheDocumentOnlyOnceItsOutputHoldsIt) {
    // With "pf=" the document may be the user's only copy: it goes only
    // when the output was made whole, and otherwise stays with the reason traced.
    struct Case {
        const char* name;
        bool outputFile;
        int outputMade;
        const char* failure;
        bool deleted;
        int exitCode;
        const char* traced;
    };
    const Case cases[] = {
        {"output made", true, 1, "", true, 0, nullptr},
        {"never opened or output", true, 0, "", false, 0, "no output was made"},
        {"output failed", true, 0, "the PDF could not be saved as /x.pdf", false, 0,
         "the PDF could not be saved as /x.pdf"},
        {"no output file", false, 0, "", false, 3, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TheApp().Reset();
        // Each case gets its own log and document in fresh temporary folders, so no case sees
        // another case's files.
        const std::string log = orvo::paths::Join(orvo::test::MakeTempFolder(), "trace.log");
        const std::string doc = orvo::paths::Join(orvo::test::MakeTempFolder(), "copy.ibd");
        orvo::test::WriteFile(doc, "x\n0\n");
        CScanCmdInfo info;
        StartupHooks hooks;
        std::vector<std::string> args = {doc};
        // "-pf=" goes in front of the document path so that the path stays last and the parse
        // gives FileOpen.
        if (c.outputFile) args.insert(args.begin(), "-pf=" + doc + ".pdf");
        // InitInstance runs with empty hooks only to parse the switches into the app. Logging and
        // the output fields are set afterwards, so ExitInstance sees exactly this case's state.
        InitInstance(args, hooks, &info);
        TheApp().EnableLogging(log);
        TheApp().documentPath = doc;
        TheApp().outputMade = c.outputMade;
        TheApp().outputFailure = c.failure;
        EXPECT_EQ(ExitInstance(3), c.exitCode);
        EXPECT_EQ(orvo::test::FileExists(doc), !c.deleted);
        if (c.traced) {
            EXPECT_NE(orvo::test::ReadFile(log).find("CImbrelApp::ExitInstance - Keeping " + doc + ": " + c.traced),
                      std::string::npos);
        }
    }
}

}  // namespace
}  // namespace imbrel
