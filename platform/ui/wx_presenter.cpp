/*
 * Shows message boxes with the toolkit's dialogs and installs them as the program's presenter,
 * together with an assert handler that sends wx asserts to debug output. A call on the GUI thread
 * shows the box at once. A call from another thread queues the box to the GUI thread and waits for
 * its answer, and without an application it gets the set's default answer. Button sets the toolkit
 * lacks are built by relabelling its buttons.
 */
#include "platform/ui/wx_presenter.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
// After msgdlg.h, whose base class it needs.
#include <wx/generic/msgdlgg.h>
#include <wx/string.h>
#include <wx/thread.h>

#include <future>
#include <memory>

#include "platform/winapi/debug_output.h"
#include "platform/winapi/msgbox.h"
#include "platform/ui/wx_text.h"

namespace orvo::msgbox {

namespace {

long StyleFor(Buttons buttons, Icon icon) {
    long style = 0;
    switch (buttons) {
        case Buttons::Ok:
            style = wxOK;
            break;
        // RetryCancel uses the OK/Cancel pair, with OK relabelled as Retry in ShowOnGuiThread.
        case Buttons::OkCancel:
        case Buttons::RetryCancel:
            style = wxOK | wxCANCEL;
            break;
        case Buttons::YesNo:
            style = wxYES_NO;
            break;
        case Buttons::YesNoCancel:
        // AbortRetryIgnore uses the yes/no/cancel trio, with all three buttons relabelled in
        // ShowAbortRetryIgnore.
        case Buttons::AbortRetryIgnore:
            style = wxYES_NO | wxCANCEL;
            break;
    }
    switch (icon) {
        case Icon::None:
            style |= wxICON_NONE;
            break;
        case Icon::Information:
            style |= wxICON_INFORMATION;
            break;
        case Icon::Warning:
            style |= wxICON_WARNING;
            break;
        case Icon::Error:
            style |= wxICON_ERROR;
            break;
        case Icon::Question:
            style |= wxICON_QUESTION;
            break;
    }
    return style;
}

// The toolkit's boxes have no Abort/Retry/Ignore set: its generic
// yes/no/cancel box (its buttons are the toolkit's own on every platform)
// relabelled so that the buttons read Abort, Retry, Ignore in the order it
// lays them out, Escape and closing the box counting as Abort.
Answer ShowAbortRetryIgnore(const std::string& caption, const std::string& text, Icon icon) {
    wxGenericMessageDialog dialog(nullptr, ui::ToWx(text), ui::ToWx(caption), StyleFor(Buttons::AbortRetryIgnore, icon));
    // The labels are given as yes, no, cancel: Yes reads Ignore, No reads Abort and Cancel reads
    // Retry, and the answers below are mapped back the same way.
    dialog.SetYesNoCancelLabels(_("&Ignore"), _("&Abort"), _("&Retry"));
    // Escape returns wxID_NO, the Abort button, which also falls under the default case below.
    dialog.SetEscapeId(wxID_NO);
    switch (dialog.ShowModal()) {
        case wxID_YES:
            return Answer::Ignore;
        case wxID_CANCEL:
            return Answer::Retry;
        default:
            return Answer::Abort;
    }
}

Answer ShowOnGuiThread(const std::string& caption, const std::string& text, Buttons buttons, Icon icon) {
    if (buttons == Buttons::AbortRetryIgnore) return ShowAbortRetryIgnore(caption, text, icon);
    wxMessageDialog dialog(nullptr, ui::ToWx(text), ui::ToWx(caption), StyleFor(buttons, icon));
    if (buttons == Buttons::RetryCancel) dialog.SetOKCancelLabels(_("&Retry"), _("Cancel"));
    switch (dialog.ShowModal()) {
        case wxID_OK:
            // With RetryCancel the OK button reads Retry, so wxID_OK means Retry there.
            return buttons == Buttons::RetryCancel ? Answer::Retry : Answer::Ok;
        case wxID_YES:
            return Answer::Yes;
        case wxID_NO:
            return Answer::No;
        case wxID_CANCEL:
            return Answer::Cancel;
        default:
            // Any other id gives what DefaultAnswer returns for this button set.
            return DefaultAnswer(buttons);
    }
}

Answer Present(const std::string& caption, const std::string& text, Buttons buttons, Icon icon) {
    // Queuing the box and then waiting on the GUI thread would block the very loop that must show
    // it, so it is shown directly.
    if (wxIsMainThread()) return ShowOnGuiThread(caption, text, buttons, icon);
    // With no application there is no event loop to run the box.
    if (!wxTheApp) return DefaultAnswer(buttons);
    auto promise = std::make_shared<std::promise<Answer>>();
    std::future<Answer> answer = promise->get_future();
    // The promise is shared so it lives until the GUI thread sets it; caption and text are
    // captured as copies.
    wxTheApp->CallAfter([=] { promise->set_value(ShowOnGuiThread(caption, text, buttons, icon)); });
    // Blocks this thread until the GUI thread has shown the box and returned its answer.
    return answer.get();
}

void LogAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
    debug::Output("wx assert " + std::string(file.utf8_str()) + ":" + std::to_string(line) + " in " +
                  std::string(func.utf8_str()) + ": " + std::string(cond.utf8_str()) + " " +
                  std::string(msg.utf8_str()));
}

}  // namespace

void InstallWxPresenter() {
    // Asserts are logged through LogAssert instead of being handled by the toolkit's default
    // handler.
    wxSetAssertHandler(LogAssert);
    InstallPresenter(Present);
}

}  // namespace orvo::msgbox
