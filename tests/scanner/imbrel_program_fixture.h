// The built imbrel program under the display ctest runs on: started with
// a SANE test device, found by its window title, driven with xdotool.
#pragma once

#include <gtest/gtest.h>

#include "platform/helpers/paths.h"
#include "platform/winapi/process.h"
#include "platform/winapi/registry.h"
#include "scanner/core/imbrel_app.h"
#include "scanner/core/registration.h"
#include "scanner/image/image_codec.h"
#include "support/test_env.h"
#include "support/x_windows.h"

namespace imbrel_test {

// Path of the built program in the build's ORVO_BIN_DIR folder.
inline const std::string kImbrel = std::string(ORVO_BIN_DIR) + "/imbrel";

// Each test gets a fresh test root from SetUp, a SANE configuration with only the test backend and
// one device, and an environment list whose order tests rely on: index 0 is SANE_CONFIG_DIR and
// index 2 is the message-box answer.
class ImbrelProgram : public ::testing::Test {
protected:
    void SetUp() override {
        root = orvo::test::ResetTestEnvironment();
        boxes = orvo::paths::Join(root, "boxes.log");
        std::string sane = orvo::paths::Join(root, "sane.d");
        orvo::paths::MakeFolders(sane);
        orvo::test::WriteFile(orvo::paths::Join(sane, "dll.conf"), "test\n");
        orvo::test::WriteFile(orvo::paths::Join(sane, "test.conf"),
                              "number_of_devices 1\ngeometry_max 400.0\ngeometry_quant 0.0\n");
        environment = {{"SANE_CONFIG_DIR", sane}, {"ORVO_MSGBOX_LOG", boxes}, {"ORVO_MSGBOX_ANSWERS", "no"}};
    }
    // Stops a program that is still running. Tests that wait for the process themselves set pid to
    // -1, so it is not stopped twice.
    void TearDown() override {
        if (pid > 0) {
            orvo::process::Terminate(pid);
            orvo::process::Wait(pid, -1);
        }
    }

    // Creates the folders up to the last '/' of the mapped path before writing the file.
    void WriteConfig(const std::string& text) {
        std::string path = orvo::paths::MapWindowsPath(imbrel::kConfigFileWindowsPath);
        orvo::paths::MakeFolders(path.substr(0, path.rfind('/')));
        orvo::test::WriteFile(path, text);
    }
    // Returns "" when no trace was written, e.g. when logging is off.
    std::string Trace() {
        std::string path = orvo::paths::MapWindowsPath(imbrel::kTraceLogWindowsPath);
        return orvo::test::FileExists(path) ? orvo::test::ReadFile(path) : "";
    }
    // The pid is kept for TearDown and for later waits. The environment list is copied into the
    // options, so edits made after Start do not reach the running program.
    bool Start(const std::vector<std::string>& args) {
        orvo::process::StartOptions options;
        options.argv = {kImbrel};
        options.argv.insert(options.argv.end(), args.begin(), args.end());
        options.environment = environment;
        pid = orvo::process::Start(options).pid;
        return pid > 0;
    }
    // The visible window of the program whose title matches, "" after the time.
    std::string FindWindow(const std::string& title, int timeoutMs = 30000) {
        return orvo::test::FindVisibleWindow(pid, title, timeoutMs);
    }

    // The tool's exit status is ignored.
    static void Xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "/usr/bin/xdotool");
        orvo::test::RunProgram(args);
    }
    // Keys to the window, which gets the focus first.
    static void Keys(const std::string& window, const std::vector<std::string>& keys) {
        Xdotool({"windowfocus", "--sync", window});
        for (const std::string& key : keys) Xdotool({"key", "--clearmodifiers", key});
    }
    // What the window shows now (24-bit).
    imbrel::PageImage Screenshot(const std::string& window) {
        std::string path = orvo::paths::Join(root, "shot.ppm");
        orvo::test::RunProgram({"/usr/bin/import", "-window", window, "ppm:" + path});
        imbrel::PageImage shot;
        imbrel::LoadImageFile(path, &shot);
        return shot;
    }
    static void Pause(const char* seconds) { orvo::test::RunProgram({"/bin/sleep", seconds}); }

    std::string root, boxes;
    std::vector<std::pair<std::string, std::string>> environment;
    int pid = -1;
};

}  // namespace imbrel_test
