/*
 * Checks the fault-reporting helpers in two ways. In process, it checks the text they give for
 * exception codes and for an access-violation record, including one cut to fit a small buffer. In
 * death-test children, it checks that a real SIGSEGV or SIGFPE, or a raised SIGILL, is formatted
 * and still ends the process. The filter's return value decides how: 0 leaves the process killed
 * by its signal, and 1 makes it exit with 128 plus the signal number. With no filter installed,
 * the fault text still reaches stderr.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "platform/winapi/fault_filter.h"

namespace {

namespace fault = orvo::fault;

TEST(FaultText, CodesAndAccessViolations) {
    const std::pair<uint32_t, const char*> codes[] = {
        {0xC0000094u, "Integer Divide By Zero"},
        {0xC00000FDu, "Stack Overflow"},
        {0x80000003u, "Breakpoint"},
        {0xABCDu, "Unknown (&H0000ABCD)"},
    };
    char text[128];
    for (const auto& [code, expected] : codes) {
        fault::FaultCodeText(code, text, sizeof text);
        EXPECT_STREQ(text, expected);
    }
    fault::FaultRecord record;
    record.code = 0xC0000005u;
    record.address = 0x401A2F;
    record.accessKind = 1;
    record.dataAddress = 0;
    fault::FormatFaultText(record, text, sizeof text);
    EXPECT_STREQ(text, "Access Violation: the instruction at '0x401A2F' attempted to 'write' data at address '0x0'");
    EXPECT_EQ(fault::FormatFaultText(record, text, 7), 6u);  // cut, still ended
    EXPECT_STREQ(text, "Access");
}

long WritingFilter(const fault::FaultRecord& record) {
    char text[256] = "filter: ";
    // The formatter gets 256 - 9 = 247 bytes, so its text is at most 246 characters. With the
    // 8-byte prefix, the line feed lands at index 254 at most, which is still inside the buffer.
    size_t length = 8 + fault::FormatFaultText(record, text + 8, sizeof text - 9);
    text[length++] = '\n';
    // This runs from the signal handler, where write is async-signal-safe and stdio is not.
    ssize_t ignored = write(STDERR_FILENO, text, length);
    (void)ignored;
    return 0;
}

long EndingFilter(const fault::FaultRecord&) { return 1; }

// The faults are meant to reach the signal handler: the undefined-behaviour
// checker would stop the process before the instruction runs.
__attribute__((no_sanitize("undefined"))) void WriteThroughNull() {
    fault::SetUnhandledFaultFilter(WritingFilter);
    volatile int* volatile target = nullptr;
    *target = 1;
}

__attribute__((no_sanitize("undefined"))) void DivideByZero() {
    fault::SetUnhandledFaultFilter(nullptr);
    volatile int zero = 0;
    volatile int result = 10 / zero;
    (void)result;
}

TEST(FaultFilterDeathTest, AFatalSignalReachesTheFilterAndStillEndsTheProcess) {
    // The threadsafe style re-executes the test binary for each child instead of forking the
    // running process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(WriteThroughNull(), ::testing::KilledBySignal(SIGSEGV),
                "filter: Access Violation: the instruction at '0x[0-9A-F]+' attempted to 'write' data at address '0x0'");
    EXPECT_EXIT(DivideByZero(), ::testing::KilledBySignal(SIGFPE), "Integer Divide By Zero");
    EXPECT_EXIT(
        {
            EXPECT_EQ(fault::SetUnhandledFaultFilter(EndingFilter), nullptr);
            EXPECT_EQ(fault::SetUnhandledFaultFilter(EndingFilter), &EndingFilter);
            raise(SIGILL);
        },
        ::testing::ExitedWithCode(128 + SIGILL), "");
}

}  // namespace
