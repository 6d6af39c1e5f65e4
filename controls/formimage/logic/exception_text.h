// The texts of the control's crash filter: the fault code's name, and for
// an access violation the faulting address, the kind of access and the
// data address.
#pragma once

#include <cstdint>
#include <string>

namespace plenvo {

std::string GetExceptionText(uint32_t code);

struct FaultRecord {
    uint32_t code = 0;
    uint64_t address = 0;       // the faulting instruction
    uint64_t parameters[2] = {0, 0};  // access violation: 0 read / 1 write, data address
};

// The message box text for the innermost fault record.
std::string ExceptionMessage(const FaultRecord& record);

// The caption: the current error line number, then " ExceptionFilter".
std::string ExceptionCaption(long errorLine);

}  // namespace plenvo
