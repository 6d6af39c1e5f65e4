// Passphrases as the signing dialogs take them: the complexity rule, the
// checks of the change-passphrase dialog in their order, and the Base64
// form in which a passphrase reaches the page.
#pragma once

#include <string>

namespace nimbrex {

// At least 10 characters, among them one of "A"-"Z", one of "a"-"z" and one
// of "0"-"9" (plain ASCII; other characters count for the length only).
// The text is UTF-8; a character counts once however many bytes it takes.
bool MeetsComplexity(const std::string& passphrase);

enum class NewPassphraseCheck {
    Accepted,
    Blank,     // nothing typed
    Mismatch,  // the confirmation differs
    Simple,    // fails the complexity rule
};

NewPassphraseCheck CheckNewPassphrase(const std::string& passphrase, const std::string& confirmation);

// The message box text for a refusal ("" for Accepted).
const char* NewPassphraseMessage(NewPassphraseCheck check);

// Standard Base64 of the typed bytes, one line; "" for "".
std::string EncodePassphrase(const std::string& typed);

}  // namespace nimbrex
