/*
 * Checks the Windows-style command-line splitting and joining in the process layer. The first
 * table pairs lines with the argument vectors SplitCommandLine must produce, covering blanks,
 * quoting, runs of backslashes before quotes and the literal program name. The second checks that
 * JoinCommandLine quotes each argument so SplitCommandLine gives it back unchanged.
 */
#include <gtest/gtest.h>

#include "platform/winapi/process.h"

namespace {

using Args = std::vector<std::string>;

struct SplitCase {
    const char* line;
    Args expected;
};

TEST(CommandLine, SplitsByWindowsRules) {
    // A quote opens or closes quoting in the middle of an argument without splitting it, so a"b
    // c"d gives "ab cd", and an unterminated quote runs to the end of the line.
    const SplitCase cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"prog", {"prog"}},
        {"prog a b", {"prog", "a", "b"}},
        {"prog  a\t\tb  ", {"prog", "a", "b"}},
        {R"("C:\Program Files\app.exe" x)", {R"(C:\Program Files\app.exe)", "x"}},
        {R"("C:\dir\" x)", {R"(C:\dir\)", "x"}},  // backslashes in the program name are literal
        {R"(p "a b" c)", {"p", "a b", "c"}},
        {R"(p "")", {"p", ""}},
        {R"(p a\b c\\d)", {"p", R"(a\b)", R"(c\\d)"}},  // backslashes not before a quote stay
        {R"(p a\\"b c")", {"p", R"(a\b c)"}},             // 2n backslashes + quote: n and a toggle
        {R"(p a\\\"b)", {"p", R"(a\"b)"}},                // 2n+1 backslashes + quote: n and a quote
        {R"(p a\"b)", {"p", R"(a"b)"}},
        {R"(p "a""b" c)", {"p", R"(a"b)", "c"}},           // "" inside quotes is a quote
        {R"(p "a"""b c")", {"p", R"(a"b)", "c"}},
        {R"(p a"b c"d e)", {"p", "ab cd", "e"}},
        {R"(p "unterminated arg)", {"p", "unterminated arg"}},
        {R"(p "x\\")", {"p", R"(x\)"}},
        {R"(C:\run\bin\app.exe --token 3  -s  -w=123)", {R"(C:\run\bin\app.exe)", "--token", "3", "-s", "-w=123"}},
        {R"("/opt/a b/7zdec" x "/d/a.7z")", {"/opt/a b/7zdec", "x", "/d/a.7z"}},
    };
    for (const SplitCase& c : cases) {
        EXPECT_EQ(orvo::process::SplitCommandLine(c.line), c.expected) << c.line;
    }
}

TEST(CommandLine, JoinIsUndoneBySplit) {
    const Args cases[] = {
        {"prog"},
        {"/path with blank/prog", "plain"},
        {"p", ""},
        {"p", "a b", "c\td"},
        {"p", R"(a"b)", R"(a\"b)", R"(a\\"b)"},
        {"p", R"(ends\)", R"(ends\\)", R"(ends with blank\)"},
        {"p", R"(\\server\share\)", "\"", "\"\""},
        {"p", "--env", "A=1", "line\nbreak"},
    };
    // Arguments with blanks, tabs, quotes, trailing backslashes, empty text and a line break must
    // each survive the round trip.
    for (const Args& argv : cases) {
        std::string line = orvo::process::JoinCommandLine(argv);
        EXPECT_EQ(orvo::process::SplitCommandLine(line), argv) << line;
    }
}

}  // namespace
