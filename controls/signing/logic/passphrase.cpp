/*
 * Checks a new passphrase and its confirmation in the dialog's order and gives each refusal its
 * message box text. It also Base64-encodes a typed passphrase for the page.
 */
#include "controls/signing/logic/passphrase.h"

#include "platform/helpers/base64.h"

namespace nimbrex {

bool MeetsComplexity(const std::string& passphrase) {
    bool upper = false;
    bool lower = false;
    bool digit = false;
    size_t characters = 0;  // UTF-8: continuation bytes are part of a character
    for (char c : passphrase) {
        // A byte that is not of the form 10xxxxxx starts a character: "é" as C3 A9 counts once, so
        // nine ASCII letters plus "é" reach 10.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
        // Bytes of multibyte characters are all 0x80 or above, so they never fall in the ASCII
        // ranges tested here.
        upper = upper || (c >= 'A' && c <= 'Z');
        lower = lower || (c >= 'a' && c <= 'z');
        digit = digit || (c >= '0' && c <= '9');
    }
    return characters >= 10 && upper && lower && digit;
}

NewPassphraseCheck CheckNewPassphrase(const std::string& passphrase, const std::string& confirmation) {
    // The order decides which message the user sees: an empty pair is Blank, and a mismatched pair
    // is reported before its complexity is looked at.
    if (passphrase.empty()) return NewPassphraseCheck::Blank;
    if (confirmation != passphrase) return NewPassphraseCheck::Mismatch;
    if (!MeetsComplexity(passphrase)) return NewPassphraseCheck::Simple;
    return NewPassphraseCheck::Accepted;
}

const char* NewPassphraseMessage(NewPassphraseCheck check) {
    switch (check) {
        case NewPassphraseCheck::Blank:
            return "Your passphrase cannot be blank!";
        case NewPassphraseCheck::Mismatch:
            return "Passphrases do not match!";
        case NewPassphraseCheck::Simple:
            return "Passwords do not meet complexity requirements of:\n\n A. Must be at least 10 characters in "
                   "length\n B. Must contain at least 1 uppercase letter\n C. Must contain at least 1 lowercase "
                   "letter\n D. Must contain at least 1 number\n\nPlease try again!";
        case NewPassphraseCheck::Accepted:
            break;
    }
    // Accepted falls through to the empty text.
    return "";
}

// An empty passphrase stays empty instead of being handed to the encoder.
std::string EncodePassphrase(const std::string& typed) { return typed.empty() ? std::string() : orvo::base64::Encode(typed); }

}  // namespace nimbrex
