// The process-wide filter for faults no one handles (bad memory access,
// division by zero, illegal instruction, ...), the Windows way: one filter
// installed at a time, the previous one handed back.
//
// The filter runs inside a signal handler. It may only do what is safe
// there: format with FormatFaultText and write(2); no allocation, no locks,
// no toolkit. After it returns the process ends by the original signal.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvo::fault {

struct FaultRecord {
    uint32_t code = 0;           // the system's exception code, e.g. 0xC0000005 access violation
    uintptr_t address = 0;       // the faulting instruction, 0 when unknown
    uintptr_t accessKind = 0;    // access violation: 0 read, 1 write
    uintptr_t dataAddress = 0;   // access violation: the address touched
    int signal = 0;
};

// Answers like the system's filter: 0 continue the search (the process ends
// by the signal), 1 end the process now (_exit with 128 + signal).
using FaultFilter = long (*)(const FaultRecord& record);

// Installs the filter (nullptr removes it; the handlers stay and write the
// text alone) and answers the one it replaces. The first call installs the
// signal handlers on an alternate stack, so a stack overflow is reported too.
FaultFilter SetUnhandledFaultFilter(FaultFilter filter);

// "Access Violation", "Integer Divide By Zero", ..., "Unknown (&H0000ABCD)".
// Signal safe; writes at most `size` bytes with a NUL; answers the length.
size_t FaultCodeText(uint32_t code, char* buffer, size_t size);

// The full message: the code's text, for an access violation followed by
// ": the instruction at '0x..' attempted to 'read|write' data at address '0x..'".
size_t FormatFaultText(const FaultRecord& record, char* buffer, size_t size);

}  // namespace orvo::fault
