// The marker record and its text form: x1,y1 D1 x2,y2 D1 size D1 shape D1
// colour D1 fill D1 label D2, for every record in the order added.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plenvo {

enum MarkerShape : int16_t { kShapeNone = 0, kShapeCircle = 1, kShapeSquare = 2, kShapeLine = 3 };

struct MarkerRecord {
    int16_t shape = 0;
    bool fill = false;
    int32_t size = 0;
    int32_t colour = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
    std::string label;  // "" none, "AZ" letters, "19" numbers, else the text
};

std::string FormatMarker(const MarkerRecord& record, const std::string& delim1, const std::string& delim2);

// Splits at each delimiter: the text before the first one is a piece and the
// search goes on one character behind it (a longer delimiter leaves its
// other characters in front of the next piece). A tail without a closing
// delimiter is one more piece, so every text is read to its end.
std::vector<std::string> SplitAtDelimiter(const std::string& text, const std::string& delimiter);

// Reads one record's text (without its DELIM2); fields that cannot be read,
// or are missing, keep the values of `previous`.
MarkerRecord ParseMarkerRecord(const std::string& text, const std::string& delim1, const MarkerRecord& previous);

// A whole number as the page's scripts read one: blanks around it, a sign,
// digits and an optional fraction rounded half to even, within the range.
bool ReadWholeNumber(const std::string& text, int64_t low, int64_t high, int64_t* value);

}  // namespace plenvo
