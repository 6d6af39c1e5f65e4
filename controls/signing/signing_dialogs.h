// The control's questions to the user, as the logic sees them. A window
// system shows them as modal dialogs (signing_dialogs_wx); unattended runs
// and tests answer them from a script (scripted_dialogs).
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nimbrex {

class SigningDialogs {
public:
    virtual ~SigningDialogs() = default;

    // The typed passphrase; nothing after Cancel.
    virtual std::optional<std::string> AskPassphrase() = 0;
    // The new passphrase once `refusal` answers "" for it and its
    // confirmation; a refusal text is shown (exclamation icon) and the
    // dialog stays open with both edits emptied. Nothing after Cancel.
    using Refusal = std::function<std::string(const std::string& passphrase, const std::string& confirmation)>;
    virtual std::optional<std::string> AskNewPassphrase(const Refusal& refusal) = 0;
    // The four notes from top to bottom; nothing after Cancel.
    virtual std::optional<std::array<std::string, 4>> AskReturnEditNotes(const std::string& title) = 0;
    // The chosen or typed reason; nothing after Cancel.
    virtual std::optional<std::string> AskReason(const std::vector<std::string>& reasons) = 0;
    // "1" amend, "2" addend, "" closed without a choice; nothing when the
    // dialog could not be shown.
    virtual std::optional<std::string> AskAmendAddend(const std::string& title) = 0;
    virtual void ShowAbout() = 0;
};

// The dialogs for this process: scripted when ORVO_MSGBOX_LOG is set,
// otherwise the window system's when the toolkit runs, otherwise scripted.
std::unique_ptr<SigningDialogs> MakeSigningDialogs();
// The toolkit's modal dialogs (the toolkit must be running).
std::unique_ptr<SigningDialogs> MakeWxDialogs();

}  // namespace nimbrex
