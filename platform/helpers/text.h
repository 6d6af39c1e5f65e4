// Small string helpers every part of the system needs, in one place. Letter
// case is ASCII only: names, keys and commands are ASCII, and the answer must
// not change with the process's locale.
#pragma once

#include <cstdarg>
#include <optional>
#include <string>
#include <string_view>

namespace orvo::text {

// White space as the ini files, scripts and forms write it.
inline constexpr std::string_view kBlanks = " \t\r\n\v\f";

// `text` without the leading and trailing characters of `blanks`.
std::string Trim(std::string_view text, std::string_view blanks = kBlanks);
std::string TrimRight(std::string_view text, std::string_view blanks = kBlanks);

std::string Upper(std::string text);
std::string Lower(std::string text);

bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// Two upper-case hex digits a byte.
std::string Hex(std::string_view bytes);
// The bytes of pairs of hex digits of either case; nothing on an odd
// length or a character that is no hex digit.
std::optional<std::string> Unhex(std::string_view text);

// printf into a string; "" when the format cannot be formed.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string VFormat(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

// What a backslash before a character other than n, r, t and \ means.
enum class UnknownEscape {
    Drop,  // "\q" reads "q" (answer files: a backslash quotes any character)
    Keep,  // "\q" reads "\q" (scenario values: Windows paths pass unchanged)
};

// \n, \r, \t and \\ read as the characters they name; a backslash at the end
// stays.
std::string Unescape(std::string_view text, UnknownEscape unknown = UnknownEscape::Drop);

}  // namespace orvo::text
