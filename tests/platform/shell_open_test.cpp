/*
 * Checks that OpenDocument starts the program named in ORVO_OPEN_PROGRAM with the document path as
 * its one argument, and that it returns false when that program does not exist.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/winapi/shell_open.h"
#include "support/test_env.h"

namespace {

TEST(ShellOpen, StartsTheOpenerWithThePathAsItsOneArgument) {
    const std::string folder = orvo::test::MakeTempFolder("open");
    const std::string record = folder + "/record.txt";
    const std::string opener = folder + "/opener.sh";
    // The opener writes its argument count and first argument to a .part file and then renames it,
    // so the test never reads a half-written record.
    orvo::test::WriteFile(opener, "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" > " + record + ".part\nmv " + record +
                                      ".part " + record + "\n");
    chmod(opener.c_str(), 0755);
    setenv("ORVO_OPEN_PROGRAM", opener.c_str(), 1);
    // The spaces, quotes, semicolon and $( ) would split the path or run something if it passed
    // through a shell; the record "1|path" shows it arrived whole.
    const std::string path = folder + "/a b; \"c\" $(d).pdf";
    EXPECT_TRUE(orvo::shell::OpenDocument(path));
    // The opener runs apart from this process, so the test polls for its record for up to 500 × 10
    // ms, five seconds.
    for (int i = 0; i < 500 && !orvo::test::FileExists(record); ++i) usleep(10000);
    EXPECT_EQ(orvo::test::ReadFile(record), "1|" + path + "\n");

    setenv("ORVO_OPEN_PROGRAM", (folder + "/missing").c_str(), 1);
    EXPECT_FALSE(orvo::shell::OpenDocument(path));
    unsetenv("ORVO_OPEN_PROGRAM");
}

}  // namespace
