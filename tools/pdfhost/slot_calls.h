// Calls one slot of the registered handler record with arguments given as
// words, and says the answer. Engines the handler makes are named e1, e2,
// ...; "default" is the record's default engine and "null" a null pointer.
// The signature callbacks take a parameter record when the word "record"
// follows the engine (for 100: the engine and the out object), with fields
// as key=value words; without it they get none:
//   call 60 ENGINE record [field=NAME] [width=PT] [height=PT]
//   call 68 ENGINE record [method=N] [digest-method=N] [stage=N] [digest=HEX40]
//   call 76 ENGINE record [method=N] [digest-method=N] [digest=HEX40] [value=HEX]
//   call 100 ENGINE OUT|null record
// Methods default to 1 and 2, the stage to 1, the digest to 20 zero bytes.
// The answer is followed by what the record carries back: result code,
// flags and cabinets (60), size and value (68), the result cabinet (76),
// whether an object was made (100).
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
