// The control's questions to the user, through the prompt seam
// (platform/winapi/prompts.h): each is a named dialog whose toolkit form ui/
// supplies; scripts answer them as they answer the generic prompts:
//   PassphraseDlg       input  the passphrase
//   ChgPassphraseDlg    form   "passphrase=...\nconfirmation=..."; a refused
//                              pair is shown in a "Nimbrex" warning box and
//                              the dialog asked again
//   ReturnEditNotesDlg  form   "note1=...\n...\nnote4=..." (top to bottom)
//   ReasonDCDlg         input  the reason (the list's entries are offered)
//   AmmendAddendDlg     choice 0 AMEND, 1 ADDEND
// Typed passphrases are never recorded.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/winapi/prompts.h"

namespace nimbrex {

orvo::prompt::Request PassphraseRequest();
orvo::prompt::Request NewPassphraseRequest();
orvo::prompt::Request ReturnEditNotesRequest(const std::string& title);
orvo::prompt::Request ReasonRequest(const std::vector<std::string>& reasons);
orvo::prompt::Request AmendAddendRequest(const std::string& title);

// The typed passphrase; nothing after Cancel.
std::optional<std::string> AskPassphrase();
// The new passphrase once it passes the checks of CheckNewPassphrase;
// nothing after Cancel.
std::optional<std::string> AskNewPassphrase();
// The four notes from top to bottom; nothing after Cancel.
std::optional<std::array<std::string, 4>> AskReturnEditNotes(const std::string& title);
// The chosen or typed reason; nothing after Cancel.
std::optional<std::string> AskReason(const std::vector<std::string>& reasons);
// "1" amend, "2" addend, "" closed without a choice.
std::string AskAmendAddend(const std::string& title);
void ShowAbout();

}  // namespace nimbrex
