// The signing dialogs without a window system, through the message-box
// seam: each dialog is one box whose caption is the dialog's class name
// and whose text is its label (with the title or the reasons below it);
// the box's answer is the button pressed (OK/Cancel; for the amend/addend
// question Yes = AMEND, No = ADDEND, Cancel = closed). What an OK dialog's
// edits hold comes, line by line, from the file ORVO_DIALOG_INPUTS (one line
// per edit; "\n", "\t" and "\\" escaped). Typed passphrases are never
// logged.
#pragma once

#include "controls/signing/signing_dialogs.h"

namespace nimbrex {

class ScriptedDialogs : public SigningDialogs {
public:
    std::optional<std::string> AskPassphrase() override;
    std::optional<std::string> AskNewPassphrase(const Refusal& refusal) override;
    std::optional<std::array<std::string, 4>> AskReturnEditNotes(const std::string& title) override;
    std::optional<std::string> AskReason(const std::vector<std::string>& reasons) override;
    std::optional<std::string> AskAmendAddend(const std::string& title) override;
    void ShowAbout() override;
};

// The next line of ORVO_DIALOG_INPUTS ("" when there is none). The file is
// read afresh each time; the position is kept per file name.
std::string NextDialogInput();

}  // namespace nimbrex
