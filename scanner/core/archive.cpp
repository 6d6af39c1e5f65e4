#include "scanner/core/archive.h"

#include <cctype>
#include <climits>

namespace imbrel {

bool ArchiveReader::ReadLine(std::string* line) {
    line->clear();
    if (AtEnd()) return false;
    size_t end = data_.find('\n', pos_);
    if (end == std::string_view::npos) {
        line->assign(data_.substr(pos_));
        pos_ = data_.size();
    } else {
        line->assign(data_.substr(pos_, end - pos_));
        pos_ = end + 1;
        if (!line->empty() && line->back() == '\r') line->pop_back();
    }
    return true;
}

bool ArchiveReader::ReadInt32(int32_t* value) {
    if (Remaining() < 4) return false;
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(data_[pos_ + i]);
    *value = static_cast<int32_t>(v);
    pos_ += 4;
    return true;
}

bool ArchiveReader::ReadBytes(size_t n, std::string* out) {
    if (Remaining() < n) return false;
    out->assign(data_.substr(pos_, n));
    pos_ += n;
    return true;
}

void ArchiveWriter::WriteLine(const std::string& text) {
    bytes_ += text;
    bytes_ += '\n';
}

void ArchiveWriter::WriteInt32(int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes_ += static_cast<char>((v >> (8 * i)) & 0xFF);
}

int DecimalPrefix(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        value = value * 10 + (text[i++] - '0');
        if (value > INT_MAX) value = INT_MAX + 1LL;  // saturate
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace imbrel
