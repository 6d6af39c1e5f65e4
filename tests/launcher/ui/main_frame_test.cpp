/*
 * Drives the main window through real events and checks what the user would see. Status messages
 * posted to the frame's event target id land in the status bar's two fields or in the login form's
 * popup. The tests also check that the frame registers its target right after the login form's,
 * that SIGUSR1 sets the back-to-login option and that a maximize is undone. Each test opens a
 * fresh frame through FrameTest and waits on the event loop with PumpUntil instead of fixed
 * sleeps.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>

#include <wx/statusbr.h>

#include "launcher/app/connection_files.h"
#include "launcher/app/event_target_handler.h"
#include "launcher/app/events.h"
#include "launcher/app/runner_options.h"
#include "launcher/ui/login_panel.h"
#include "launcher/ui/main_frame.h"
#include "support/test_env.h"
#include "ui_support.h"

namespace {

using orvo::uitest::PumpUntil;

class MainFrameTest : public orvo::uitest::FrameTest {};

TEST_F(MainFrameTest, StatusEventsReachTheirPlace) {
    Open();
    wxStatusBar* bar = frame_->GetStatusBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetName(), "statusBar");
    ASSERT_EQ(bar->GetFieldsCount(), 2);
    // In wx, negative widths share the free room in proportion and 0 is a fixed zero width, so at
    // first the left field holds the whole bar.
    EXPECT_EQ(bar->GetStatusWidth(0), -3);
    EXPECT_EQ(bar->GetStatusWidth(1), 0) << "the right field takes room only with a text";

    // The cases run in order and the bar keeps its state, so codes 7 and 3 must leave the texts of
    // codes 1 and 2 as they were.
    const struct {
        int code;
        const char* text;
        const char* left;
        const char* right;
        bool popup;
    } cases[] = {
        {1, "left text", "left text", "", false},
        {2, "right text", "left text", "right text", false},
        {7, "ignored", "left text", "right text", false},
        {3, "over the form", "left text", "right text", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_TRUE(EventTargetHandler::PostResult(frame_->GetEventTargetId(), EVT_LOG_STATUS, c.code, c.text));
        // Posting only queues the event, so the loop runs until all three values match; if the
        // bound passes first, the EXPECTs below show which one differs.
        PumpUntil([&] { return bar->GetStatusText(0) == c.left && bar->GetStatusText(1) == c.right &&
                               frame_->GetLoginPanel()->HasPopup() == c.popup; });
        EXPECT_EQ(bar->GetStatusText(0), c.left);
        EXPECT_EQ(bar->GetStatusText(1), c.right);
        EXPECT_EQ(frame_->GetLoginPanel()->HasPopup(), c.popup);
    }
    // After a right text the right field is -1 against the left's -3, so it gets one quarter of
    // the free room and the left field three quarters.
    EXPECT_EQ(bar->GetStatusWidth(1), -1);
    // The popup closes on its own.
    EXPECT_TRUE(PumpUntil([this] { return !frame_->GetLoginPanel()->HasPopup(); }));
}

// A login's error, with the address it tried, is seen whole in the status bar.
TEST_F(MainFrameTest, AStatusErrorIsShownWhole) {
    Open();
    wxStatusBar* bar = frame_->GetStatusBar();
    ASSERT_NE(bar, nullptr);
    const std::string text = "Failed to connect to remote host. 127.0.0.2:4000: Connection refused";
    ASSERT_TRUE(EventTargetHandler::PostResult(frame_->GetEventTargetId(), EVT_LOG_STATUS, 1, text));
    ASSERT_TRUE(PumpUntil([&] { return bar->GetStatusText(0) == text; }));
    // One more pump lets pending layout run before the field is measured.
    orvo::uitest::Pump();
    wxRect field;
    ASSERT_TRUE(bar->GetFieldRect(0, field));
    // The left field must hold the whole text plus one border on each side, so no part of the
    // address is cut off.
    EXPECT_GE(field.width, bar->GetTextExtent(text).x + 2 * bar->GetBorderX());
}

TEST_F(MainFrameTest, TitleNamesTheSharedConfiguration) {
    options_->SetSharedConfig(true);
    Open();
    EXPECT_EQ(frame_->GetTitle(), "Solvane - Using Shared Configuration");
}

TEST_F(MainFrameTest, RegistersAfterItsLoginForm) {
    Open();
    // Ids are handed out one after another, so the login panel registered just before the frame,
    // and the registry maps the frame's id back to this frame.
    EXPECT_EQ(frame_->GetEventTargetId(), frame_->GetLoginPanel()->GetEventTargetId() + 1);
    EXPECT_EQ(EventTargetHandler::Lookup(frame_->GetEventTargetId()), static_cast<EventTarget*>(frame_));
}

TEST_F(MainFrameTest, SignalAsksForTheLoginFormBack) {
    Open();
    EXPECT_FALSE(options_->IsBackToLogin());
    // The process signals itself; the effect shows only once events are pumped.
    ASSERT_EQ(kill(getpid(), SIGUSR1), 0);
    EXPECT_TRUE(PumpUntil([this] { return options_->IsBackToLogin(); }));
}

TEST_F(MainFrameTest, MaximizeIsUndone) {
    Open();
    const wxSize size = frame_->GetSize();
    frame_->Maximize(true);
    orvo::uitest::Pump();
    // The frame undoes the maximize on its own after events run, and afterwards it must have its
    // former size.
    EXPECT_TRUE(PumpUntil([this] { return !frame_->IsMaximized(); }));
    EXPECT_EQ(frame_->GetSize(), size);
}

}  // namespace
