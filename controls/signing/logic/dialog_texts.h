// The texts and control ids of the signing dialogs, and the names under
// which the prompt seam knows them and their fields.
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

// The dialogs' names (their class names) and the fields of the two forms.
constexpr char kPassphraseForm[] = "PassphraseDlg";
constexpr char kNewPassphraseForm[] = "ChgPassphraseDlg";
constexpr char kNotesForm[] = "ReturnEditNotesDlg";
constexpr char kReasonForm[] = "ReasonDCDlg";
constexpr char kAmendAddendForm[] = "AmmendAddendDlg";
constexpr char kNewPassphraseField[] = "passphrase";
constexpr char kConfirmPassphraseField[] = "confirmation";
constexpr const char* kNoteFields[4] = {"note1", "note2", "note3", "note4"};  // top to bottom
// The caption of the boxes that refuse a new passphrase.
constexpr char kRefusalCaption[] = "Nimbrex";

// Dialog templates and control ids.
constexpr int kPassphraseDialog = 201;
constexpr int kPassphraseEdit = 201;
constexpr int kChangePassphraseDialog = 102;
constexpr int kNewPassphraseEdit = 207;
constexpr int kConfirmPassphraseEdit = 202;
constexpr int kNotesDialog = 103;
constexpr int kNotesTitle = 209;
constexpr int kNoteEdits[4] = {202, 204, 205, 203};  // top to bottom
constexpr int kReasonDialog = 203;
constexpr int kReasonCombo = 210;
constexpr int kAmendAddendDialog = 104;
constexpr int kAmendAddendTitle = 206;
constexpr int kAmendButton = 203;
constexpr int kAddendButton = 204;

}  // namespace nimbrex::dialog
