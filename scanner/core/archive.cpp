/*
 * Reads and writes the byte streams of the document format over StoredBytes. ArchiveReader keeps a
 * position pos_ and one read-ahead block, block_, which starts at blockStart_. Each read checks
 * Remaining against size_ and then asks Fill for the bytes. ArchiveWriter gathers bytes in bytes_
 * and hands them to the sink once kReadAhead bytes are held. With a file descriptor it holds back
 * copies of stored file ranges, so that adjoining ranges are copied in one step at Flush.
 */
#include "scanner/core/archive.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace imbrel {

namespace {
// The reader's block size and the writer's spill threshold; larger reads and writes of this size
// or more bypass the buffer.
constexpr size_t kReadAhead = 64 * 1024;
}

ArchiveReader::ArchiveReader(std::string_view data) : ArchiveReader(BytesInMemory(std::string(data))) {}

ArchiveReader::ArchiveReader(std::shared_ptr<const StoredBytes> source)
    : source_(std::move(source)), size_(source_ ? source_->Size() : 0) {}

bool ArchiveReader::Fill(size_t n) {
    const uint64_t blockEnd = blockStart_ + block_.size();
    // Already held: pos_ and the n bytes after it lie inside the block.
    if (pos_ >= blockStart_ && pos_ + n <= blockEnd) return true;
    // Position outside the block: the block is dropped and read afresh from pos_, at least
    // kReadAhead bytes. A short read still succeeds if it returned bytes, so callers check the
    // block length themselves.
    if (pos_ >= blockEnd || pos_ < blockStart_) {
        blockStart_ = pos_;
        return source_->Read(pos_, std::max(n, kReadAhead), &block_) || !block_.empty();
    }
    // Keep what is left of the block and add the bytes after it.
    block_.erase(0, static_cast<size_t>(pos_ - blockStart_));
    blockStart_ = pos_;
    std::string more;
    // Block covering 1000 to 1100, pos_ 1060, n 100: 40 bytes are kept, and the read starts at
    // 1100 for max(60, 65536) bytes.
    const bool ok = source_->Read(blockStart_ + block_.size(), std::max(n - block_.size(), kReadAhead), &more);
    block_ += more;
    return ok || !more.empty();
}

bool ArchiveReader::ReadLine(std::string* line, size_t maxLength, bool* ended) {
    line->clear();
    if (ended) *ended = false;
    if (AtEnd()) return false;
    for (;;) {
        // A failed or empty fill ends the data at pos_, so later calls see AtEnd.
        if (!Fill(1) || pos_ - blockStart_ >= block_.size()) {
            pos_ = size_;  // unreadable: the data ends here
            break;
        }
        const size_t from = static_cast<size_t>(pos_ - blockStart_);
        const size_t end = block_.find('\n', from);
        const size_t stop = end == std::string::npos ? block_.size() : end;
        // Once maxLength is reached, the rest is still scanned for the line feed but not kept.
        if (line->size() < maxLength)
            line->append(block_, from, std::min(stop - from, maxLength - line->size()));
        pos_ = blockStart_ + stop;
        if (end != std::string::npos) {
            ++pos_;
            if (ended) *ended = true;
            // A carriage return is dropped only when the line was not cut at maxLength.
            if (!line->empty() && line->back() == '\r' && line->size() < maxLength) line->pop_back();
            break;
        }
        if (AtEnd()) break;
    }
    return true;
}

bool ArchiveReader::ReadInt32(int32_t* value) {
    if (Remaining() < 4 || !Fill(4) || blockStart_ + block_.size() < pos_ + 4) return false;
    const char* p = block_.data() + (pos_ - blockStart_);
    uint32_t v = 0;
    // Assembled from the highest byte down: bytes 01 00 00 00 give 1, FF FF FF FF give -1.
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(p[i]);
    *value = static_cast<int32_t>(v);
    pos_ += 4;
    return true;
}

bool ArchiveReader::ReadBytes(size_t n, std::string* out) {
    if (Remaining() < n) return false;
    if (n > kReadAhead) {
        // Large reads go straight to the caller's buffer.
        if (!source_->Read(pos_, n, out) || out->size() != n) return false;
    } else {
        if (!Fill(n) || blockStart_ + block_.size() < pos_ + n) return false;
        out->assign(block_, static_cast<size_t>(pos_ - blockStart_), n);
    }
    pos_ += n;
    return true;
}

bool ArchiveReader::Skip(size_t n) {
    if (Remaining() < n) return false;
    // Only the position moves; nothing is fetched, and the next Fill reads afresh if the jump
    // leaves the block.
    pos_ += n;
    return true;
}

void ArchiveWriter::WriteLine(const std::string& text) {
    bytes_ += text;
    bytes_ += '\n';
    SpillWhenFull();
}

void ArchiveWriter::WriteInt32(int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes_ += static_cast<char>((v >> (8 * i)) & 0xFF);
    SpillWhenFull();
}

void ArchiveWriter::WriteBytes(const std::string& bytes) {
    // With a sink, blocks of kReadAhead bytes or more skip bytes_. The held bytes and any pending
    // copy are flushed first, so the output keeps its order.
    if (sink_ && bytes.size() >= kReadAhead) {
        // A page's image goes on as it is, without a copy.
        if (Flush() && !sink_(bytes.data(), bytes.size())) failed_ = true;
        return;
    }
    bytes_ += bytes;
    SpillWhenFull();
}

bool ArchiveWriter::WriteStored(const StoredBytes& source, uint64_t offset, uint64_t length) {
    const int in = fd_ >= 0 ? source.FileDescriptor() : -1;
    if (in >= 0) {
        // The copy waits, to go on with the next one in one piece where the
        // source holds both in a row with what was written between them (a
        // record's header, the first lines): an unchanged file is then
        // copied in one call, as a whole.
        constexpr size_t kMostBetween = 4096;
        const uint64_t between = bytes_.size();
        std::string there;
        // A pending copy grows only in the same file and only when it ends exactly where the held
        // bytes begin there. The held bytes must also equal the source bytes at that place, so one
        // kernel copy reproduces both.
        if (!failed_ && between <= kMostBetween && offset >= between &&
            (copyLength_ == 0 || (copyFd_ == in && copyFrom_ + copyLength_ == offset - between)) &&
            (between == 0 || (source.Read(offset - between, static_cast<size_t>(between), &there) && there == bytes_))) {
            if (copyLength_ == 0) {
                copyFd_ = in;
                copyFrom_ = offset - between;
            }
            copyLength_ += between + length;
            bytes_.clear();
            return true;
        }
        // Otherwise everything pending is written, and this range becomes the new pending copy;
        // after a failed flush nothing is recorded.
        if (Flush()) {
            copyFd_ = in;
            copyFrom_ = offset;
            copyLength_ = length;
        }
        return !failed_;
    }
    // Without a descriptor, the range is read in 1 MiB blocks and passed through WriteBytes, so
    // each block goes straight to the sink.
    constexpr uint64_t kBlock = 1 << 20;
    std::string block;
    for (uint64_t done = 0; done < length;) {
        const size_t n = static_cast<size_t>(std::min(kBlock, length - done));
        if (!source.Read(offset + done, n, &block) || block.size() != n) {
            failed_ = true;
            return false;
        }
        WriteBytes(block);
        done += n;
    }
    return !failed_;
}

void ArchiveWriter::SpillWhenFull() {
    if (sink_ && bytes_.size() >= kReadAhead) Flush();
}

bool ArchiveWriter::Flush() {
    if (!sink_) return !failed_;
    // The pending copy goes before bytes_, in the order the two were written.
    if (copyLength_ > 0 && !failed_ && !CopyFileBytes(copyFd_, copyFrom_, copyLength_, fd_)) failed_ = true;
    copyLength_ = 0;
    if (!failed_ && !bytes_.empty() && !sink_(bytes_.data(), bytes_.size())) failed_ = true;
    bytes_.clear();
    return !failed_;
}

int DecimalPrefix(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        value = value * 10 + (text[i++] - '0');
        // Capped at INT_MAX + 1 so that "-2147483648" still comes out as INT_MIN after negation,
        // while larger numbers cannot overflow.
        if (value > INT_MAX) value = INT_MAX + 1LL;  // saturate
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace imbrel
