/*
 * Tests the text helpers: Trim and TrimRight with a default or a given set of blanks, ASCII-only
 * upper and lower casing and caseless comparison, printf-style Format, upper-case Hex of bytes,
 * and Unescape with a choice of what happens to unknown escapes. Most checks run through tables of
 * input and expected output.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "platform/helpers/text.h"

namespace {

using orvo::text::UnknownEscape;

TEST(Text, TrimTakesOnlyTheGivenBlanksFromBothEnds) {
    // A null blanks pointer selects the one-argument Trim, whose default set, as the first case
    // shows, is space, tab, CR, LF, VT and FF.
    const struct {
        std::string text;
        const char* blanks;
        std::string trimmed;
    } cases[] = {
        {" \t\r\n\v\fa b\f\v\n\r\t ", nullptr, "a b"},
        {"   ", nullptr, ""},
        {"", nullptr, ""},
        {std::string("\0a\0", 3), nullptr, std::string("\0a\0", 3)},  // NUL is no blank
        {" 12\n", " \t", "12\n"},
        {"\t12 ", " \t", "12"},
    };
    for (const auto& c : cases) {
        // Strings with embedded NULs are passed as std::string, so their length, not a terminator,
        // decides what is trimmed.
        const std::string trimmed = c.blanks ? orvo::text::Trim(c.text, c.blanks) : orvo::text::Trim(c.text);
        EXPECT_EQ(trimmed, c.trimmed) << "[" << c.text << "]";
    }
    // TrimRight works only on the end, so the leading space stays.
    EXPECT_EQ(orvo::text::TrimRight(" a \r\n"), " a");
    EXPECT_EQ(orvo::text::TrimRight(" \t"), "");
}

// Case rules are ASCII whatever the locale: bytes of UTF-8 letters never fold.
TEST(Text, LetterCaseIsAsciiOnly) {
    // A UTF-8 locale is set so that a locale-aware casing would be free to fold é; the
    // expectations show its bytes pass through unchanged. The locale goes back to C at the end so
    // later tests are unaffected.
    std::setlocale(LC_ALL, "C.UTF-8");
    EXPECT_EQ(orvo::text::Upper("abz AZ-09 \xc3\xa9"), "ABZ AZ-09 \xc3\xa9");
    EXPECT_EQ(orvo::text::Lower("ABZ az \xc3\x89"), "abz az \xc3\x89");
    EXPECT_TRUE(orvo::text::EqualsNoCase("Embedding", "eMBEDDING"));
    EXPECT_FALSE(orvo::text::EqualsNoCase("true", "true "));
    // Length counts: a trailing NUL makes the strings differ instead of ending the comparison.
    EXPECT_FALSE(orvo::text::EqualsNoCase(std::string("true\0", 5), "true"));
    EXPECT_FALSE(orvo::text::EqualsNoCase("\xc3\xa9", "\xc3\x89"));
    EXPECT_TRUE(orvo::text::StartsWithNoCase("PF=out.pdf", "pf="));
    // A string equal to the whole prefix matches, and one shorter than the prefix does not.
    EXPECT_TRUE(orvo::text::StartsWithNoCase("pf=", "pf="));
    EXPECT_FALSE(orvo::text::StartsWithNoCase("pf", "pf="));
    std::setlocale(LC_ALL, "C");
}

TEST(Text, FormatHoldsWhatPrintfWouldWrite) {
    EXPECT_EQ(orvo::text::Format("%s - Page %d of %d", "scan.ibd", 2, 9), "scan.ibd - Page 2 of 9");
    EXPECT_EQ(orvo::text::Format("%d%%", 150), "150%");
    // A value is never read as a format: "%s" in a name stays as written.
    EXPECT_EQ(orvo::text::Format("Moving %s to %s", "a%sb", "c"), "Moving a%sb to c");
    // An argument of 5000 characters must come back whole.
    const std::string longName(5000, 'x');
    EXPECT_EQ(orvo::text::Format("[%s]", longName.c_str()), "[" + longName + "]");
    EXPECT_EQ(orvo::text::Format("%s", ""), "");
}

TEST(Text, HexWritesTwoUpperCaseDigitsAByte) {
    // Each byte becomes exactly two digits, NUL and 0xFF included: 00, 0F, A5, FF.
    EXPECT_EQ(orvo::text::Hex(std::string("\x00\x0f\xa5\xff", 4)), "000FA5FF");
    EXPECT_EQ(orvo::text::Hex(""), "");
}

TEST(Text, UnescapeReadsTheKnownEscapesAndChoosesForTheRest) {
    const struct {
        const char* text;
        UnknownEscape unknown;
        std::string plain;
    } cases[] = {
        {"a\\nb\\tc\\rd\\\\e", UnknownEscape::Drop, "a\nb\tc\rd\\e"},
        {"a\\nb\\tc\\rd\\\\e", UnknownEscape::Keep, "a\nb\tc\rd\\e"},
        {"say \\\"hi\\\"", UnknownEscape::Drop, "say \"hi\""},
        {"C:\\Orvo\\data", UnknownEscape::Keep, "C:\\Orvo\\data"},
        {"C:\\Orvo\\data", UnknownEscape::Drop, "C:Orvodata"},
        {"ends in \\", UnknownEscape::Drop, "ends in \\"},
        {"ends in \\", UnknownEscape::Keep, "ends in \\"},
        {"\\\\n", UnknownEscape::Drop, "\\n"},  // an escaped backslash before n
    };
    for (const auto& c : cases) EXPECT_EQ(orvo::text::Unescape(c.text, c.unknown), c.plain) << c.text;
}

}  // namespace
