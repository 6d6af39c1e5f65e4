/*
 * Turns a prompt Request into a modal wx dialog and hands back its answer as text, or nullopt when
 * the dialog is cancelled. ShowWx is the entry point. With no wx application it answers nullopt.
 * On the GUI thread it shows the dialog at once. From any other thread it posts the dialog to the
 * GUI thread with CallAfter and blocks on a future until the answer is set. ShowOnGuiThread uses
 * the toolkit form the request carries, else one of four builders chosen by kind. The installed
 * presenter checks Unattended first, so runs driven by the answer or log variables never open a
 * window.
 */
#include "platform/ui/wx_prompts.h"

#include <wx/app.h>
#include <wx/choicdlg.h>
#include <wx/colordlg.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/thread.h>

#include <cstdlib>
#include <future>
#include <memory>
#include <vector>

#include "platform/ui/wx_text.h"

namespace orvo::prompt {

// Any of the four variables with a non-empty value counts; a variable set to the empty string is
// treated as unset.
bool Unattended() {
    for (const char* name : {"ORVO_PROMPT_ANSWERS", "ORVO_PROMPT_LOG", "ORVO_MSGBOX_LOG", "ORVO_MSGBOX_ANSWERS"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

namespace {

// Cancel or closing the box gives nullopt; OK gives the edited text, which may be empty.
std::optional<std::string> AskInput(const Request& request) {
    wxTextEntryDialog dialog(nullptr, ui::ToWx(request.text), ui::ToWx(request.caption), ui::ToWx(request.defaultText));
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return ui::FromWx(dialog.GetValue());
}

// The toolkit's colour dialog, starting from the offered colour.
std::optional<std::string> AskColour(const Request& request) {
    // defaultText is a decimal number with red in the low byte, green in the next and blue in the
    // third, so 65280 gives (0, 255, 0); text that does not parse gives 0, black.
    const long current = std::strtol(request.defaultText.c_str(), nullptr, 10);
    wxColourData data;
    data.SetColour(wxColour(current & 0xFF, (current >> 8) & 0xFF, (current >> 16) & 0xFF));
    wxColourDialog dialog(nullptr, &data);
    if (!request.caption.empty()) dialog.SetTitle(ui::ToWx(request.caption));
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    const wxColour chosen = dialog.GetColourData().GetColour();
    // The chosen colour is packed back the same way: (255, 128, 0) gives 255 + 128*256 = 33023.
    return std::to_string(chosen.Red() + chosen.Green() * 256 + chosen.Blue() * 65536);
}

std::optional<std::string> AskChoice(const Request& request) {
    wxArrayString choices;
    for (const std::string& choice : request.choices) choices.Add(ui::ToWx(choice));
    wxSingleChoiceDialog dialog(nullptr, ui::ToWx(request.text), ui::ToWx(request.caption), choices);
    // An initialChoice out of range is ignored, and the dialog keeps its own starting selection.
    if (request.initialChoice >= 0 && request.initialChoice < static_cast<int>(request.choices.size())) {
        dialog.SetSelection(request.initialChoice);
    }
    if (dialog.ShowModal() != wxID_OK || dialog.GetSelection() < 0) return std::nullopt;
    // The answer is the zero-based index of the chosen row, as decimal text.
    return std::to_string(dialog.GetSelection());
}

// One labelled text field per "name=value" entry; the answer is the
// fields as "name=value" lines.
std::optional<std::string> AskForm(const Request& request) {
    wxDialog dialog(nullptr, wxID_ANY, ui::ToWx(request.caption));
    auto* column = new wxBoxSizer(wxVERTICAL);
    if (!request.text.empty()) column->Add(new wxStaticText(&dialog, wxID_ANY, ui::ToWx(request.text)), 0, wxALL, 8);
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->AddGrowableCol(1);
    std::vector<std::pair<std::string, wxTextCtrl*>> fields;
    // An entry without '=' becomes a name with an empty field; only the first '=' splits, so a
    // value may itself contain '='.
    for (const std::string& entry : request.choices) {
        const size_t equals = entry.find('=');
        const std::string name = entry.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : entry.substr(equals + 1);
        grid->Add(new wxStaticText(&dialog, wxID_ANY, ui::ToWx(name)), 0, wxALIGN_CENTER_VERTICAL);
        auto* edit = new wxTextCtrl(&dialog, wxID_ANY, ui::ToWx(value), wxDefaultPosition, wxSize(240, -1));
        grid->Add(edit, 1, wxEXPAND);
        fields.emplace_back(name, edit);
    }
    column->Add(grid, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    column->Add(dialog.CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    dialog.SetSizerAndFit(column);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    std::string answer;
    // Lines follow the order of request.choices and are joined by newlines with none at the end,
    // so fields a=1 and b= give "a=1\nb=".
    for (const auto& [name, edit] : fields) answer += (answer.empty() ? "" : "\n") + name + "=" + ui::FromWx(edit->GetValue());
    return answer;
}

std::optional<std::string> ShowOnGuiThread(const Request& request) {
    // A form supplied with the request takes precedence over its kind.
    if (request.toolkitForm) return request.toolkitForm(request);
    switch (request.kind) {
        case Kind::Input: return AskInput(request);
        case Kind::Choice: return AskChoice(request);
        case Kind::Form: return AskForm(request);
        case Kind::Colour: return AskColour(request);
    }
    return std::nullopt;
}

std::optional<std::string> PresentUnlessUnattended(const Request& request) {
    if (Unattended()) return std::nullopt;
    return ShowWx(request);
}

}  // namespace

std::optional<std::string> ShowWx(const Request& request) {
    if (!wxTheApp) return std::nullopt;
    if (wxIsMainThread()) return ShowOnGuiThread(request);
    // The promise is held by a shared pointer that the posted lambda copies, so it outlives either
    // side. [=] also copies the request into the lambda. answer.get() blocks this worker until the
    // GUI thread has run the dialog.
    auto promise = std::make_shared<std::promise<std::optional<std::string>>>();
    auto answer = promise->get_future();
    wxTheApp->CallAfter([=] { promise->set_value(ShowOnGuiThread(request)); });
    return answer.get();
}

// PresentUnlessUnattended is installed, not ShowWx, so only the presenter route is silenced in
// unattended runs; a direct ShowWx call still shows a dialog.
void InstallWxPresenter() { InstallPresenter(PresentUnlessUnattended); }

}  // namespace orvo::prompt
