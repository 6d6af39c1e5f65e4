// The passphrase rules and the reason lists of the signing dialogs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/signing/logic/passphrase.h"
#include "controls/signing/logic/reason_lists.h"

namespace nimbrex {
namespace {

// One complexity row: a passphrase as UTF-8 bytes, and whether MeetsComplexity must accept it.
struct ComplexityCase {
    const char* passphrase;
    bool meets;
};

// The rule needs at least 10 characters, counted as UTF-8 characters and not bytes, plus at least
// one each of A-Z, a-z and 0-9. "A1b" with seven "é" is 10 characters in 17 bytes and passes.
TEST(Passphrase, ComplexityRule) {
    const ComplexityCase cases[] = {
        {"Abcdefgh12", true},      // exactly 10
        {"Abcdefgh1", false},      // 9
        {"ABCDEFGH123", false},    // 11, no lower case
        {"abcdefgh123", false},    // no upper case
        {"Abcdefghijk", false},    // no digit
        {"A1b\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", true},  // other characters count for the length
        {"A1b\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", false},  // 9 characters in 15 bytes
        {"\xc3\x84\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4" "1", false},  // letters outside A-Z and a-z do not count
        {"", false},
    };
    for (const ComplexityCase& c : cases) EXPECT_EQ(MeetsComplexity(c.passphrase), c.meets) << c.passphrase;
}

struct CheckCase {
    const char* passphrase;
    const char* confirmation;
    NewPassphraseCheck check;
};

// The blank check looks at the passphrase alone, so a filled confirmation does not help. The match
// is exact and case-sensitive: "Abcdefgh12" against "abcdefgh12" is a mismatch. Complexity is
// judged only once both checks pass.
TEST(Passphrase, NewPassphraseChecksInOrder) {
    const CheckCase cases[] = {
        {"", "", NewPassphraseCheck::Blank},
        {"", "Abcdefgh12", NewPassphraseCheck::Blank},
        {"short", "other", NewPassphraseCheck::Mismatch},  // the mismatch is told before the rule
        {"Abcdefgh12", "abcdefgh12", NewPassphraseCheck::Mismatch},
        {"short", "short", NewPassphraseCheck::Simple},
        {"Abcdefgh12", "Abcdefgh12", NewPassphraseCheck::Accepted},
    };
    for (const CheckCase& c : cases) {
        EXPECT_EQ(CheckNewPassphrase(c.passphrase, c.confirmation), c.check) << c.passphrase << "/" << c.confirmation;
    }
    EXPECT_STREQ(NewPassphraseMessage(NewPassphraseCheck::Blank), "Your passphrase cannot be blank!");
    EXPECT_STREQ(NewPassphraseMessage(NewPassphraseCheck::Mismatch), "Passphrases do not match!");
    EXPECT_STREQ(NewPassphraseMessage(NewPassphraseCheck::Simple),
                 "Passwords do not meet complexity requirements of:\n\n A. Must be at least 10 characters in length\n"
                 " B. Must contain at least 1 uppercase letter\n C. Must contain at least 1 lowercase letter\n D. Must "
                 "contain at least 1 number\n\nPlease try again!");
}

// The encoding is standard Base64 with "=" padding over the raw bytes. One, two or three bytes
// each give four characters, the embedded zero byte is kept because the string is built with an
// explicit length, and 60 bytes give 80 characters with no line break.
TEST(Passphrase, Base64OfTheTypedBytes) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {std::string("\xff\xfe\x00z", 4), "//4Aeg=="},
        {std::string(60, 'x'), std::string("eHh4") + std::string("eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4")},
    };
    for (const auto& [typed, encoded] : cases) EXPECT_EQ(EncodePassphrase(typed), encoded) << typed;
}

// ReasonLists::Shared is one object for the whole process, so the test first sends "CLEAR" to both
// types to start from empty lists. Add accepts only the exact types "VERBAL" and "COSIGN". ListFor
// returns the COSIGN list for any type other than "VERBAL".
TEST(ReasonLists, TypesClearAndSharing) {
    ReasonLists& lists = ReasonLists::Shared();
    ASSERT_TRUE(lists.Add("CLEAR", "VERBAL"));
    ASSERT_TRUE(lists.Add("CLEAR", "COSIGN"));
    EXPECT_TRUE(lists.Add("Telephone order", "VERBAL"));
    EXPECT_TRUE(lists.Add("Telephone order", "VERBAL"));  // duplicates stay
    EXPECT_TRUE(lists.Add("Reviewed", "COSIGN"));
    EXPECT_FALSE(lists.Add("Ignored", "verbal"));         // the type is exact
    EXPECT_FALSE(lists.Add("CLEAR", "Cosign"));
    EXPECT_EQ(lists.ListFor("VERBAL"), (std::vector<std::string>{"Telephone order", "Telephone order"}));
    EXPECT_EQ(lists.ListFor("COSIGN"), (std::vector<std::string>{"Reviewed"}));
    EXPECT_EQ(lists.ListFor("anything else"), (std::vector<std::string>{"Reviewed"}));
    EXPECT_EQ(&ReasonLists::Shared(), &lists);
    // Clearing one type leaves the other type's entries in place.
    EXPECT_TRUE(lists.Add("CLEAR", "COSIGN"));
    EXPECT_TRUE(lists.ListFor("COSIGN").empty());
    EXPECT_EQ(lists.ListFor("VERBAL").size(), 2u);
}

}  // namespace
}  // namespace nimbrex
