/*
 * Writes marker records as delimited text and reads them back. FormatMarker separates fields with
 * d1, joins coordinate pairs with a comma and ends each record with d2; ParseMarkerRecord splits
 * on d1 and reads each field over a copy of the previous record. Numbers pass through
 * ReadWholeNumber, and a field that fails keeps its old value.
 */
#include "controls/formimage/logic/marker_text.h"

#include <cmath>
#include <cstdlib>

#include "platform/helpers/text.h"

namespace plenvo {

namespace {

using orvo::text::Trim;

// The range follows the field's size: a 2-byte field takes only the int16 range, so "40000" leaves
// it unchanged.
template <typename T>
void ReadInto(const std::string& text, T* field) {
    int64_t value = 0;
    constexpr int64_t low = sizeof(T) == 2 ? INT16_MIN : INT32_MIN;
    constexpr int64_t high = sizeof(T) == 2 ? INT16_MAX : INT32_MAX;
    if (ReadWholeNumber(text, low, high, &value)) *field = static_cast<T>(value);
}

// "12,34" sets both; "12" sets only x; in "12," the empty part fails, so y keeps its value.
void ReadPair(const std::string& field, int32_t* x, int32_t* y) {
    size_t comma = field.find(',');
    if (comma == std::string::npos) {
        ReadInto(field, x);
        return;
    }
    ReadInto(field.substr(0, comma), x);
    ReadInto(field.substr(comma + 1), y);
}

}  // namespace

// With d1 "|" and d2 ";", the record (1,2)-(3,4), size 5, shape 0, colour 255, filled, label "A"
// becomes "1,2|3,4|5|0|255|True|A;".
std::string FormatMarker(const MarkerRecord& r, const std::string& d1, const std::string& d2) {
    std::string text = std::to_string(r.x1);
    text += "," + std::to_string(r.y1) + d1;
    text += std::to_string(r.x2) + "," + std::to_string(r.y2) + d1;
    text += std::to_string(r.size) + d1;
    text += std::to_string(r.shape) + d1;
    text += std::to_string(r.colour) + d1;
    text += (r.fill ? "True" : "False") + d1;
    text += r.label + d2;
    return text;
}

std::vector<std::string> SplitAtDelimiter(const std::string& text, const std::string& delimiter) {
    std::vector<std::string> pieces;
    // Walks the text once: each search starts where the last piece ended.
    size_t from = 0;
    while (from < text.size()) {
        // An empty delimiter is found at the very start, as the page's
        // search finds it.
        const size_t at = delimiter.empty() ? from : text.find(delimiter, from);
        if (at == std::string::npos) {
            pieces.push_back(text.substr(from));
            break;
        }
        pieces.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    return pieces;
}

MarkerRecord ParseMarkerRecord(const std::string& text, const std::string& d1, const MarkerRecord& previous) {
    // Starting from the previous record means missing or unreadable fields carry over: "7,8|9"
    // sets x1, y1 and x2 and keeps everything else.
    MarkerRecord r = previous;
    std::vector<std::string> fields = SplitAtDelimiter(text + d1, d1);
    if (fields.size() > 0) ReadPair(fields[0], &r.x1, &r.y1);
    if (fields.size() > 1) ReadPair(fields[1], &r.x2, &r.y2);
    if (fields.size() > 2) ReadInto(fields[2], &r.size);
    if (fields.size() > 3) ReadInto(fields[3], &r.shape);
    if (fields.size() > 4) ReadInto(fields[4], &r.colour);
    // Any text but a case-insensitive "TRUE" clears the fill.
    if (fields.size() > 5) r.fill = orvo::text::EqualsNoCase(fields[5], "TRUE");
    if (fields.size() > 6) r.label = fields[6];
    return r;
}

bool ReadWholeNumber(const std::string& raw, int64_t low, int64_t high, int64_t* value) {
    std::string text = Trim(raw);
    if (text.empty()) return false;
    size_t i = 0;
    // Accepts an optional sign, digits, and an optional dot with more digits; there must be at
    // least one digit and no exponent, so ".5" passes and "." fails.
    if (text[i] == '+' || text[i] == '-') ++i;
    size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
    }
    if (digits == 0 || i != text.size() || text.size() > 40) return false;
    // Rounds under the default rounding mode, which rounds halves to even: "2.5" gives 2 and "3.5"
    // gives 4.
    double number = std::nearbyint(std::strtod(text.c_str(), nullptr));
    // The range is checked after rounding, so "32767.4" still fits a short.
    if (number < static_cast<double>(low) || number > static_cast<double>(high)) return false;
    *value = static_cast<int64_t>(number);
    return true;
}

}  // namespace plenvo
