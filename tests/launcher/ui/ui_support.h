// Helpers of the GUI suite: a wx application for the whole process, event
// pumping with a bound, and real mouse and keyboard input.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class wxWindow;
class wxTextCtrl;
class MainFrame;

#include "launcher/app/runner_options.h"

namespace orvo::uitest {

// False when there is no display (the suite then skips).
bool HaveDisplay();

// Runs the event loop until `done` holds or a generous bound passes.
bool PumpUntil(const std::function<bool()>& done);
void Pump();

// Moves the pointer onto the window (twice, so it moves even when it was
// there already).
void MovePointerOver(wxWindow* window);
// Moves the pointer to the middle of the window and clicks it.
void Click(wxWindow* window);
// Clicks into the field, selects what it holds and types `text` over it.
void TypeInto(wxTextCtrl* field, const std::string& text);

// Message boxes written to a file: their "caption<TAB>text" lines.
std::vector<std::string> MessageLines(const std::string& logPath);

// Fresh folders, message boxes to a file, run options the connection files
// read, and a main window opened on demand and destroyed after the test.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Shows the main window and waits until it is on screen.
    void Open();

    std::string root_;
    std::string messageLog_;
    std::unique_ptr<RunnerOptions> options_;
    MainFrame* frame_ = nullptr;
};

}  // namespace orvo::uitest

#define ORVO_REQUIRE_DISPLAY()                                        \
    do {                                                              \
        if (!orvo::uitest::HaveDisplay()) FAIL() << "no display: run under xvfb-run"; \
    } while (0)
