/*
 * Turns a fault code into its display name by a linear search of a fixed table, falling back to
 * the code in hexadecimal, and builds the crash filter's message and caption. ExceptionMessage
 * adds access details only for the access-violation code. It reads the record's first parameter as
 * the kind of access and the second as the data address.
 */
#include "controls/formimage/logic/exception_text.h"

#include <cstdio>

namespace plenvo {

std::string GetExceptionText(uint32_t code) {
    struct Entry {
        uint32_t code;
        const char* text;
    };
    static const Entry kTexts[] = {
        {0xC0000005, "Access Violation"},         {0x80000002, "Data Type Misalignment"},
        {0x80000003, "Breakpoint"},               {0x80000004, "Single Step"},
        {0xC000008C, "Array Bounds Exceeded"},    {0xC000008D, "Float Denormal Operand"},
        {0xC000008E, "Divide By Zero"},           {0xC000008F, "Floating Point Inexact Result"},
        {0xC0000090, "Invalid Operation"},        {0xC0000091, "Float Overflow"},
        {0xC0000092, "Float Stack Check"},        {0xC0000093, "Float Underflow"},
        {0xC0000094, "Integer Divide By Zero"},   {0xC0000095, "Integer Overflow"},
        {0xC0000096, "Privileged Instruction"},   {0xC00000FD, "Stack Overflow"},
        {0xC0000006, "In Page Error"},            {0xC000001D, "Illegal Instruction"},
        {0xC0000025, "Non Continuable Exception"}, {0xC0000026, "Invalid Disposition"},
        {0x80000001, "Guard Page Violation"},     {0xC0000008, "Invalid Handle"},
        {0xC000013A, "Control-C Exit"},
    };
    for (const Entry& entry : kTexts) {
        if (entry.code == code) return entry.text;
    }
    // Unknown codes read as "Unknown (&H0000ABCD)": 21 bytes with the terminator, well inside 32.
    char text[32];
    std::snprintf(text, sizeof text, "Unknown (&H%08X)", code);
    return text;
}

std::string ExceptionMessage(const FaultRecord& record) {
    std::string text = GetExceptionText(record.code);
    // Any other code returns only its name, since only an access violation carries parameters that
    // the message explains.
    if (record.code != 0xC0000005) return text;
    char detail[160];
    std::snprintf(detail, sizeof detail, ": the instruction at '0x%llX' attempted to '%s' data at address '0x%llX'",
                  static_cast<unsigned long long>(record.address), record.parameters[0] == 0 ? "read" : "write",
                  static_cast<unsigned long long>(record.parameters[1]));
    return text + detail;
}

// An error line of 42 gives "42 ExceptionFilter".
std::string ExceptionCaption(long errorLine) { return std::to_string(errorLine) + " ExceptionFilter"; }

}  // namespace plenvo
