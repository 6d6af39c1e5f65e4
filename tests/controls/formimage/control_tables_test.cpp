/*
 * Checks the crash filter's texts for fault codes and for a full fault record, through two
 * wrappers that copy the length-counted output of FaultCodeText and FormatFaultText into strings.
 * Known codes map to fixed names, any other code to "Unknown (&H…)" with eight hex digits, and an
 * access violation adds the instruction address, the access kind and the data address.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/winapi/fault_filter.h"

namespace plenvo {
namespace {

// Builds the string from the length the call returns, not from a terminator in the buffer.
std::string CodeText(uint32_t code) {
    char text[64];
    size_t length = orvo::fault::FaultCodeText(code, text, sizeof text);
    return std::string(text, length);
}

std::string FaultText(const orvo::fault::FaultRecord& record) {
    char text[256];
    size_t length = orvo::fault::FormatFaultText(record, text, sizeof text);
    return std::string(text, length);
}

// The crash filter's texts, as the control has always shown them.
TEST(ExceptionFilterTexts, CodesAndAccessViolations) {
    const std::pair<uint32_t, const char*> cases[] = {
        {0xC0000005, "Access Violation"}, {0xC0000094, "Integer Divide By Zero"},
        {0xC00000FD, "Stack Overflow"},   {0x80000001, "Guard Page Violation"},
        {0xC000013A, "Control-C Exit"},   {0x80000002, "Data Type Misalignment"},
        {0xC000008F, "Floating Point Inexact Result"}, {0xC0000026, "Invalid Disposition"},
        {0x0000ABCD, "Unknown (&H0000ABCD)"}, {0xE06D7363, "Unknown (&HE06D7363)"},
    };
    for (auto [code, text] : cases) EXPECT_EQ(CodeText(code), text);
    orvo::fault::FaultRecord write;
    write.code = 0xC0000005;
    write.address = 0x401A2B;
    write.accessKind = 1;
    write.dataAddress = 0x10;
    EXPECT_EQ(FaultText(write),
              "Access Violation: the instruction at '0x401A2B' attempted to 'write' data at address '0x10'");
    // An accessKind of 0 turns the verb into 'read', as 1 gave 'write' just above.
    write.accessKind = 0;
    EXPECT_EQ(FaultText(write).find("attempted to 'read'") != std::string::npos, true);
    orvo::fault::FaultRecord divide;
    divide.code = 0xC0000094;
    EXPECT_EQ(FaultText(divide), "Integer Divide By Zero");
}

}  // namespace
}  // namespace plenvo
