// Byte streams of the document format. The reader never trusts a length:
// every read checks what is left and reports the end of the data instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace imbrel {

class ArchiveReader {
public:
    explicit ArchiveReader(std::string_view data) : data_(data) {}

    // Up to the next line feed (dropped, with a carriage return before it).
    // False, with *line empty, when no byte is left.
    bool ReadLine(std::string* line);
    // 32-bit signed little-endian; false (position unchanged) when fewer
    // than four bytes are left.
    bool ReadInt32(int32_t* value);
    // Exactly n bytes; false (position unchanged) when fewer are left.
    bool ReadBytes(size_t n, std::string* out);

    size_t Remaining() const { return data_.size() - pos_; }
    bool AtEnd() const { return pos_ >= data_.size(); }
    // Everything left is treated as read.
    void SkipToEnd() { pos_ = data_.size(); }

private:
    std::string_view data_;
    size_t pos_ = 0;
};

class ArchiveWriter {
public:
    void WriteLine(const std::string& text);  // text and a line feed
    void WriteInt32(int32_t value);
    void WriteBytes(const std::string& bytes) { bytes_ += bytes; }
    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// The C library's decimal conversion: leading blanks, an optional sign,
// digits up to the first other character; 0 without digits. Clamped to
// the int range instead of overflowing.
int DecimalPrefix(const std::string& text);

}  // namespace imbrel
