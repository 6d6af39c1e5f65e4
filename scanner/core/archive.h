// Byte streams of the document format. The reader never trusts a length:
// every read checks what is left and reports the end of the data instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "scanner/core/stored_bytes.h"

namespace imbrel {

class ArchiveReader {
public:
    // Over a copy of `data`.
    explicit ArchiveReader(std::string_view data);
    // Over stored bytes, read ahead a block at a time; what is skipped is
    // not read at all.
    explicit ArchiveReader(std::shared_ptr<const StoredBytes> source);

    // Up to the next line feed (dropped, with a carriage return before it).
    // False, with *line empty, when no byte is left. A line longer than
    // maxLength is cut there and the rest of it skipped. *ended (when given)
    // says whether a line feed ended it, rather than the end of the data.
    bool ReadLine(std::string* line, size_t maxLength = SIZE_MAX, bool* ended = nullptr);
    // 32-bit signed little-endian; false (position unchanged) when fewer
    // than four bytes are left.
    bool ReadInt32(int32_t* value);
    // Exactly n bytes; false (position unchanged) when fewer are left.
    bool ReadBytes(size_t n, std::string* out);
    // Passes over n bytes; false (position unchanged) when fewer are left.
    bool Skip(size_t n);

    uint64_t Position() const { return pos_; }
    uint64_t Remaining() const { return size_ - pos_; }
    bool AtEnd() const { return pos_ >= size_; }
    // Everything left is treated as read.
    void SkipToEnd() { pos_ = size_; }
    // What the reader reads: pages keep it to read their images again.
    const std::shared_ptr<const StoredBytes>& Source() const { return source_; }

private:
    // At least n bytes from pos_ in the block (fewer at the end); false on a read error.
    bool Fill(size_t n);

    std::shared_ptr<const StoredBytes> source_;
    uint64_t size_ = 0;
    uint64_t pos_ = 0;
    std::string block_;
    uint64_t blockStart_ = 0;
};

class ArchiveWriter {
public:
    // Where the bytes go a block at a time; false when they could not be written.
    using Sink = std::function<bool(const char* data, size_t size)>;

    ArchiveWriter() = default;  // keeps every byte: Bytes()
    explicit ArchiveWriter(Sink sink) : sink_(std::move(sink)) {}
    // The sink appends to the file `fd`: bytes that lie in another file
    // are copied into it in the kernel, without passing through here.
    ArchiveWriter(Sink sink, int fd) : sink_(std::move(sink)), fd_(fd) {}

    void WriteLine(const std::string& text);  // text and a line feed
    void WriteInt32(int32_t value);
    void WriteBytes(const std::string& bytes);
    // `length` bytes of `source` from `offset`; false (and Fail) when they
    // could not be read or written (with a file, some of that is known
    // only at Flush).
    bool WriteStored(const StoredBytes& source, uint64_t offset, uint64_t length);
    const std::string& Bytes() const { return bytes_; }
    // Hands on what is held; false once the sink has failed.
    bool Flush();
    // What was written can no longer be whole: Flush answers false from now
    // on. The first reason given is kept for the message.
    void Fail(const std::string& why = std::string()) {
        failed_ = true;
        if (failure_.empty()) failure_ = why;
    }
    // Why the writer failed, where it was told; empty otherwise.
    const std::string& Failure() const { return failure_; }

private:
    void SpillWhenFull();

    Sink sink_;
    int fd_ = -1;
    std::string bytes_;
    // Bytes of another file still to be copied, before bytes_.
    int copyFd_ = -1;
    uint64_t copyFrom_ = 0;
    uint64_t copyLength_ = 0;
    bool failed_ = false;
    std::string failure_;
};

// The C library's decimal conversion: leading blanks, an optional sign,
// digits up to the first other character; 0 without digits. Clamped to
// the int range instead of overflowing.
int DecimalPrefix(const std::string& text);

}  // namespace imbrel
