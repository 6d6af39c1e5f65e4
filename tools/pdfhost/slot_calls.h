// Calls one slot of the registered handler record with arguments given as
// words, and says the answer. Engines the handler makes are named e1, e2,
// ...; "default" is the record's default engine and "null" a null pointer.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/pdfviewer/handler_record.h"

namespace pdfhost {

class SlotCaller {
public:
    // Says "call OFFSET -> ANSWER" or why the call could not be made.
    void Call(uint32_t offset, const std::vector<std::string>& args);
    // Says every slot of the record: its offset and what it holds.
    void DescribeRecord();
    // Writes a slot: a number, "null" or "default" (the default engine as registered).
    void Poke(uint32_t offset, const std::string& value);

private:
    PvEngine Engine(const std::string& word) const;
    uintptr_t registeredDefault_ = 0;
    std::map<std::string, PvEngine> engines_;
};

}  // namespace pdfhost
