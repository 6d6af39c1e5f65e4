// The signing dialogs as the toolkit shows them (under the test display),
// asked through the prompt seam with the toolkit's presenter: their texts
// and control ids, the answers they give, the checks of the
// change-passphrase dialog, and a screenshot of each.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "controls/signing/logic/dialog_texts.h"
#include "controls/signing/logic/signing_questions.h"
#include "controls/signing/ui/signing_forms.h"
#include "platform/winapi/prompts.h"
#include "platform/ui/wx_prompts.h"
#include "support/test_env.h"
#include "support/wx_toolkit.h"
#include "support/x_windows.h"

namespace nimbrex {
namespace {

// Runs during static initialisation, before main and so before any test; the pointer itself is
// never read here.
[[maybe_unused]] ::testing::Environment* const g_environment = orvo::test::StartWxToolkit("nimbrex_ui_tests");

// Searches the children of each modal dialog breadth-first for a window whose id matches and which
// is also a T, and returns the first such window. It returns nullptr when none matches, so a form
// that has already left its modal loop is never searched.
template <typename T>
T* Find(int id) {
    for (wxWindow* top : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(top);
        if (!dialog || !dialog->IsModal()) continue;
        // The copied child list serves as the queue: each visited window's children go on its
        // back, so the whole subtree is covered level by level.
        wxWindowList pending = dialog->GetChildren();
        while (!pending.empty()) {
            wxWindow* window = pending.front();
            pending.pop_front();
            // A window with the right id but another class is passed over, and its children are
            // still searched.
            if (window->GetId() == id && dynamic_cast<T*>(window)) return dynamic_cast<T*>(window);
            for (wxWindow* child : window->GetChildren()) pending.push_back(child);
        }
    }
    return nullptr;
}

// Returns the first top-level dialog that is in its modal loop, or nullptr. Press and the test
// bodies dereference this result without a check, so they need a form to be up.
wxDialog* Modal() {
    for (wxWindow* top : wxTopLevelWindows) {
        auto* dialog = dynamic_cast<wxDialog*>(top);
        if (dialog && dialog->IsModal()) return dialog;
    }
    return nullptr;
}

// Searches every top-level window, modal or not, for a static text whose label equals text
// exactly. It returns text on a hit and an empty string otherwise, so a failed EXPECT_EQ against
// the expected label prints the empty string.
std::string Label(const char* text) {
    for (wxWindow* top : wxTopLevelWindows) {
        wxWindowList pending = top->GetChildren();
        while (!pending.empty()) {
            wxWindow* window = pending.front();
            pending.pop_front();
            if (auto* label = dynamic_cast<wxStaticText*>(window); label && label->GetLabel() == text) {
                return text;
            }
            for (wxWindow* child : window->GetChildren()) pending.push_back(child);
        }
    }
    return "";
}

// Runs `act` once the modal dialog is up and painted, after a screenshot.
void WhenShown(const std::string& shot, std::function<void()> act) {
    // CallAfter queues the lambda on the toolkit's event loop, so it runs only after the caller
    // has entered the dialog's modal loop. shot and act are captured by value because the caller's
    // arguments are gone by then.
    wxTheApp->CallAfter([shot, act] {
        // Polls up to 20 times at 10 ms, about 200 ms in all, for the form to turn modal. If it
        // never does, the screenshot is skipped but act still runs.
        for (int i = 0; i < 20 && !Modal(); ++i) wxMilliSleep(10);
        if (wxDialog* dialog = Modal()) {
            // Update forces the pending paint, and the 50 ms pause gives the display time to draw
            // before the root window is captured.
            dialog->Update();
            wxMilliSleep(50);
            const std::string file = orvo::test::TestRoot() + "/" + shot + ".png";
            // import grabs the whole root window into TestRoot()/<shot>.png. A nonzero exit or a
            // missing file fails the test but does not keep act from running.
            EXPECT_EQ(orvo::test::RunProgram({"import", "-window", "root", file}), 0);
            EXPECT_TRUE(orvo::test::FileExists(file)) << file;
        }
        act();
    });
}

// Hands a button event for id straight to the modal form's handler, as a click would, without
// going through the display. The form's own handler decides whether the modal loop ends.
void Press(int id) {
    wxCommandEvent press(wxEVT_BUTTON, id);
    press.SetEventObject(Modal());
    Modal()->GetEventHandler()->ProcessEvent(press);
}

// A key pressed for real on the modal form's window: focus moved there and
// the key sent through the display, which delivers it once the form's loop
// reads its events again.
void PressOnDisplay(const char* key) {
    // Looks for a visible window owned by this process, with no title filter and 5000 as the
    // search limit. An empty result stops the test at once.
    const std::string window = orvo::test::FindVisibleWindow(static_cast<int>(getpid()), "", 5000);
    ASSERT_FALSE(window.empty());
    bool ok = false;
    // --sync waits until focus has really moved, so the key lands on the form; --clearmodifiers
    // below releases held modifiers so Escape arrives alone.
    orvo::test::Xdotool({"windowfocus", "--sync", window}, &ok);
    ASSERT_TRUE(ok);
    orvo::test::Xdotool({"key", "--clearmodifiers", key}, &ok);
    ASSERT_TRUE(ok);
}

class Dialogs : public ::testing::Test {
protected:
    // Points the message-box log at a fresh file so boxes the form raises can be read back. It
    // then supplies the signing forms and installs the toolkit presenter, so each question opens a
    // real dialog.
    void SetUp() override {
        boxes = orvo::test::MakeTempFolder("boxes") + "/boxes.log";
        setenv("ORVO_MSGBOX_LOG", boxes.c_str(), 1);
        SupplySigningForms();
        orvo::prompt::InstallPresenter(orvo::prompt::ShowWx);
    }
    void TearDown() override {
        orvo::prompt::InstallPresenter(nullptr);
        unsetenv("ORVO_MSGBOX_LOG");
    }
    std::string boxes;
};

// Each WhenShown is queued before the Ask call that opens the form it acts on. A confirmed form
// returns the typed text, and a cancelled one returns nullopt.
TEST_F(Dialogs, Passphrase) {
    WhenShown("passphrase", [] {
        EXPECT_EQ(Label(dialog::kPassphraseLabel), dialog::kPassphraseLabel);
        auto* edit = Find<wxTextCtrl>(dialog::kPassphraseEdit);
        ASSERT_NE(edit, nullptr);
        // The edit masks what is typed.
        EXPECT_TRUE(edit->HasFlag(wxTE_PASSWORD));
        edit->SetValue("Typed phrase");
        Modal()->EndModal(wxID_OK);
    });
    EXPECT_EQ(AskPassphrase(), std::optional<std::string>("Typed phrase"));
    WhenShown("passphrase-cancel", [] { Modal()->EndModal(wxID_CANCEL); });
    EXPECT_EQ(AskPassphrase(), std::nullopt);
}

TEST_F(Dialogs, NewPassphraseStaysOpenUntilTheChecksPass) {
    WhenShown("new-passphrase", [] {
        auto* first = Find<wxTextCtrl>(dialog::kNewPassphraseEdit);
        auto* second = Find<wxTextCtrl>(dialog::kConfirmPassphraseEdit);
        ASSERT_TRUE(first && second);
        EXPECT_EQ(Label(dialog::kConfirmPassphraseLabel), dialog::kConfirmPassphraseLabel);
        first->SetValue("Abcdefgh12");
        second->SetValue("Abcdefgh13");
        Press(wxID_OK);  // refused: both emptied, the dialog stays
        EXPECT_TRUE(first->GetValue().empty());
        EXPECT_TRUE(second->GetValue().empty());
        // A non-null Modal() proves the first press did not end the loop.
        ASSERT_NE(Modal(), nullptr);
        first->SetValue("Abcdefgh12");
        second->SetValue("Abcdefgh12");
        Press(wxID_OK);
    });
    EXPECT_EQ(AskNewPassphrase(), std::optional<std::string>("Abcdefgh12"));
    // Exactly one box is logged, as title, tab, text: the mismatch warning. The accepted second
    // press adds none.
    EXPECT_EQ(orvo::test::ReadFile(boxes), "Nimbrex\tPassphrases do not match!\n");
}

TEST_F(Dialogs, NotesReasonAndAmendAddend) {
    WhenShown("notes", [] {
        auto* title = Find<wxStaticText>(dialog::kNotesTitle);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->GetLabel(), "Discharge summary");
        const char* values[] = {"top", "second", "third", "bottom"};
        // The four note edits are filled in order through kNoteEdits, and the answer keeps that
        // order, as the checks of entries 0 and 3 show.
        for (int i = 0; i < 4; ++i) Find<wxTextCtrl>(dialog::kNoteEdits[i])->SetValue(values[i]);
        Modal()->EndModal(wxID_OK);
    });
    const auto notes = AskReturnEditNotes("Discharge summary");
    ASSERT_TRUE(notes);
    EXPECT_EQ((*notes)[0], "top");
    EXPECT_EQ((*notes)[3], "bottom");

    WhenShown("reason", [] {
        auto* combo = Find<wxComboBox>(dialog::kReasonCombo);
        ASSERT_NE(combo, nullptr);
        // The two reasons passed in become the combo's two entries. The value typed below is not
        // in the list, and it is still what the form answers.
        EXPECT_EQ(combo->GetCount(), 2u);
        EXPECT_EQ(combo->GetString(1), "Second reason");
        combo->SetValue("Typed reason");
        Modal()->EndModal(wxID_OK);
    });
    EXPECT_EQ(AskReason({"First reason", "Second reason"}), std::optional<std::string>("Typed reason"));

    WhenShown("amend-addend", [] {
        auto* title = Find<wxTextCtrl>(dialog::kAmendAddendTitle);
        ASSERT_NE(title, nullptr);
        // The title passed as "Lab result" is shown upper-cased in a read-only edit.
        EXPECT_EQ(title->GetValue(), "LAB RESULT");
        EXPECT_FALSE(title->IsEditable());
        ASSERT_NE(Find<wxButton>(dialog::kAmendButton), nullptr);
        EXPECT_EQ(Find<wxButton>(dialog::kAddendButton)->GetLabel(), "ADDEND");
        Press(dialog::kAddendButton);
    });
    // The Addend button's answer is the string "2".
    EXPECT_EQ(AskAmendAddend("Lab result"), "2");
    // The window closed, and Escape pressed on the display: no choice.
    WhenShown("amend-addend-closed", [] { Modal()->Close(); });
    EXPECT_EQ(AskAmendAddend("Lab result"), "");
    WhenShown("amend-addend-escape", [] {
        wxDialog* form = Modal();
        PressOnDisplay("Escape");
        // Runs up to 1000 rounds of wxYield plus 10 ms, about 10 seconds, so the Escape sent
        // through the display is dispatched inside this callback while the form is still up.
        for (int i = 0; i < 1000 && form->IsModal(); ++i) {
            wxYield();
            wxMilliSleep(10);
        }
        // A key that did nothing must not hold the suite: a choice ends the
        // form, and the answer shows the fault.
        if (form->IsModal()) Press(dialog::kAddendButton);
    });
    // Escape, like closing the window, gives an empty answer, and no form is left modal
    // afterwards.
    EXPECT_EQ(AskAmendAddend("Lab result"), "");
    EXPECT_EQ(Modal(), nullptr);
}

}  // namespace
}  // namespace nimbrex
