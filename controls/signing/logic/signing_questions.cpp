/*
 * Builds the requests for the control's named dialogs and asks them through the prompt seam,
 * turning each answer into the value the control uses. A form request names its fields as "field="
 * choices, and its answer is split with FormFields against those same choices. The
 * change-passphrase request also carries a refusal check that reruns CheckNewPassphrase on the
 * typed pair. The Ask functions give nothing after Cancel, and AskAmendAddend maps the chosen
 * index to a code.
 */
#include "controls/signing/logic/signing_questions.h"

#include "controls/signing/logic/dialog_texts.h"
#include "controls/signing/logic/passphrase.h"
#include "platform/winapi/msgbox.h"
#include "platform/helpers/text.h"

namespace nimbrex {

using orvo::prompt::Kind;
using orvo::prompt::Request;

namespace {

// The dialog's name serves as both its caption and its form name.
Request Named(Kind kind, const char* form, const std::string& text) {
    Request request;
    request.kind = kind;
    request.caption = form;
    request.form = form;
    request.text = text;
    return request;
}

}  // namespace

Request PassphraseRequest() {
    Request request = Named(Kind::Input, dialog::kPassphraseForm, dialog::kPassphraseLabel);
    request.secret = true;
    return request;
}

Request NewPassphraseRequest() {
    Request request = Named(Kind::Form, dialog::kNewPassphraseForm,
                            std::string(dialog::kNewPassphraseLabel) + "\n" + dialog::kConfirmPassphraseLabel);
    // Each "name=" choice declares an empty form field; these names are what FormFields and the
    // refusal check look up.
    request.choices = {std::string(dialog::kNewPassphraseField) + "=",
                       std::string(dialog::kConfirmPassphraseField) + "="};
    request.secret = true;
    request.refusalCaption = dialog::kRefusalCaption;
    // The lambda keeps its own copy of the field list, so it does not depend on the request it is
    // stored in.
    const std::vector<std::string> fields = request.choices;
    request.refuse = [fields](const std::string& answer) {
        Request shape;
        shape.choices = fields;
        // The answer is parsed against a bare request holding only the fields, which is all
        // FormFields reads here.
        auto typed = orvo::prompt::FormFields(shape, answer);
        // An empty text (Accepted) lets the pair through; any other text is the refusal shown in
        // the warning box.
        return std::string(NewPassphraseMessage(
            CheckNewPassphrase(typed[dialog::kNewPassphraseField], typed[dialog::kConfirmPassphraseField])));
    };
    return request;
}

Request ReturnEditNotesRequest(const std::string& title) {
    Request request = Named(Kind::Form, dialog::kNotesForm, std::string(dialog::kNotesLabel) + "\n" + title);
    // The title appears both under the label and as the default text.
    request.defaultText = title;
    for (const char* field : dialog::kNoteFields) request.choices.push_back(std::string(field) + "=");
    return request;
}

Request ReasonRequest(const std::vector<std::string>& reasons) {
    Request request = Named(Kind::Input, dialog::kReasonForm, dialog::kReasonLabel);
    request.choices = reasons;
    return request;
}

Request AmendAddendRequest(const std::string& title) {
    // The title is upper-cased once and used for the label and the default alike.
    const std::string upper = orvo::text::Upper(title);
    Request request = Named(Kind::Choice, dialog::kAmendAddendForm, std::string(dialog::kAmendAddendLabel) + "\n" + upper);
    request.defaultText = upper;
    request.choices = {dialog::kAmend, dialog::kAddend};
    return request;
}

std::optional<std::string> AskPassphrase() { return orvo::prompt::Ask(PassphraseRequest()); }

std::optional<std::string> AskNewPassphrase() {
    const Request request = NewPassphraseRequest();
    const std::optional<std::string> answer = orvo::prompt::Ask(request);
    if (!answer) return std::nullopt;
    // Only the new passphrase is returned; the confirmation has served its purpose in the refusal
    // check.
    return orvo::prompt::FormFields(request, *answer)[dialog::kNewPassphraseField];
}

std::optional<std::array<std::string, 4>> AskReturnEditNotes(const std::string& title) {
    const Request request = ReturnEditNotesRequest(title);
    const std::optional<std::string> answer = orvo::prompt::Ask(request);
    if (!answer) return std::nullopt;
    auto fields = orvo::prompt::FormFields(request, *answer);
    std::array<std::string, 4> notes;
    // Notes are copied in kNoteFields order, which is top to bottom in the dialog.
    for (size_t i = 0; i < notes.size(); ++i) notes[i] = fields[dialog::kNoteFields[i]];
    return notes;
}

std::optional<std::string> AskReason(const std::vector<std::string>& reasons) {
    return orvo::prompt::Ask(ReasonRequest(reasons));
}

std::string AskAmendAddend(const std::string& title) {
    switch (orvo::prompt::Choose(AmendAddendRequest(title))) {
        case 0: return "1";
        case 1: return "2";
        // Any other index, such as the one for a closed dialog, gives "".
        default: return "";
    }
}

void ShowAbout() {
    orvo::msgbox::Show(dialog::kAboutCaption, dialog::kAboutText, orvo::msgbox::Buttons::Ok,
                       orvo::msgbox::Icon::Information);
}

}  // namespace nimbrex
