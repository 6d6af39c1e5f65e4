// The texts and control ids of the signing dialogs.
#pragma once

namespace nimbrex::dialog {

constexpr char kPassphraseLabel[] = "PLEASE ENTER YOUR PASSPHRASE:";
constexpr char kNewPassphraseLabel[] = "PLEASE ENTER YOUR NEW PASSPHRASE:";
constexpr char kConfirmPassphraseLabel[] = "PLEASE CONFIRM YOUR NEW PASSPHRASE:";
constexpr char kNotesLabel[] = "ENTER NOTES:";
constexpr char kReasonLabel[] = "PLEASE SELECT A REASON FOR DC:";
constexpr char kAmendAddendLabel[] = "HOW DO YOU PLAN TO EDIT THIS DOCUMENT:";
constexpr char kAmend[] = "AMEND";
constexpr char kAddend[] = "ADDEND";
constexpr char kAboutCaption[] = "About Nimbrex Control";
constexpr char kAboutText[] = "Nimbrex Control";

// Dialog templates and control ids.
constexpr int kPassphraseDialog = 201;
// Same number as kPassphraseDialog: one names the dialog template, the other the edit control
// inside it.
constexpr int kPassphraseEdit = 201;
constexpr int kChangePassphraseDialog = 102;
constexpr int kNewPassphraseEdit = 207;
constexpr int kConfirmPassphraseEdit = 202;
constexpr int kNotesDialog = 103;
constexpr int kNotesTitle = 209;
// Ids are unique only within one dialog, so 202, 203 and 204 recur across the change-passphrase,
// notes and amend/addend dialogs. The notes edits are listed by screen position, not by number.
constexpr int kNoteEdits[4] = {202, 204, 205, 203};  // top to bottom
constexpr int kReasonDialog = 203;
constexpr int kReasonCombo = 210;
constexpr int kAmendAddendDialog = 104;
constexpr int kAmendAddendTitle = 206;
constexpr int kAmendButton = 203;
constexpr int kAddendButton = 204;

}  // namespace nimbrex::dialog
