// What a test tells the pad stand-ins, and where they record their calls.
//
// ORVO_PAD_SCRIPT names a file of "key = value" lines ("#" comments):
//   capture = accept | cancel      the capture window's outcome (method 4)
//   strokes = x,y x,y; x,y ...      the ink of the capture (pad units)
//   signature = TEXT                 method 3's answer instead of the strokes' clear text
//   reason = TEXT                    method 5
//   text = TEXT                      method 8 (the capture control's further text)
//   pad-text = TEXT                  the pad's method 92
//   refuse-create = pad | capture | both
//   pad-limit = N                    pads after the N-th of the process cannot be made
//   connected = 0 | 1                the connection query (139)
//   model = N                        the model number (115)
//   comtest = 0 | 1                  a pad the query misses answers the com test
//   refuse-capture = N               the first N requests to enter capture fail
//   events = T EVENT; T EVENT ...    at T ms (container clock) after the pad is made:
//                                    notify | pen X,Y (LCD touch) | stroke X,Y X,Y ...
//   notify-every = N                 the first event every N ms
// ORVO_PAD_RECORD names a file to which every call is appended, one line each:
//   CONTROL KIND ID ARGUMENTS -> RESULT
#pragma once

#include <map>
#include <optional>
#include <string>

namespace padcontrol {

struct PadScript {
    bool present = false;
    std::map<std::string, std::string> values;

    std::optional<std::string> Get(const std::string& key) const;
    bool Refuses(const std::string& control) const;
};

// Read afresh each time a control is made, so one process can run many scripts.
PadScript LoadPadScript();

// Appends one line to the record file, when one is named.
void Record(const std::string& line);

}  // namespace padcontrol
