/*
 * Presents an open descriptor to qpdf as an input source cut after its first length bytes, reading
 * with pread at its own position so the descriptor's file offset never moves. ReadWhole parses
 * through such a source and forces every object and the page tree to load, turning any qpdf
 * warning into a refusal. FindStartXref searches the file's tail for a tokenized startxref and its
 * integer. BytesAt and HeaderOffset give raw bytes for these checks.
 */
#include "tools/pdfhost/file_source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFTokenizer.hh>

namespace pdfhost {

FileSource::FileSource(int fd, int64_t length, std::string name)
    : fd_(fd), length_(length), name_(std::move(name)) {}

void FileSource::seek(qpdf_offset_t offset, int whence) {
    int64_t to = offset;
    // SEEK_END counts from length_, not the real end, so bytes after the cut stay unseen; a seek
    // past the end is allowed and reads there return 0.
    if (whence == SEEK_CUR) to += position_;
    if (whence == SEEK_END) to += length_;
    if (to < 0) throw std::runtime_error(name_ + ": seek before the start of the file");
    position_ = to;
}

size_t FileSource::read(char* buffer, size_t length) {
    // last_offset is InputSource's record of where the latest read began; getLastOffset returns
    // it, and StartxrefFinder seeks back to it.
    last_offset = position_;
    // Clamped to 0 when the position lies past length_, so such a read returns 0 bytes.
    const int64_t left = std::max<int64_t>(0, length_ - position_);
    const size_t wanted = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(length)));
    size_t done = 0;
    while (done < wanted) {
        const ssize_t n = pread(fd_, buffer + done, wanted - done, position_ + static_cast<int64_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::runtime_error(name_ + ": cannot be read");
        // A file shorter than length_ ends the read early, so done can be below wanted.
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    position_ += static_cast<int64_t>(done);
    return done;
}

// Steps back one byte whatever the character; at offset 0 it stays.
void FileSource::unreadCh(char) {
    if (position_ > 0) --position_;
}

// Returns the offset of the first CR or LF from the position and leaves the position after the run
// of CR/LF that follows. E.g. "ab\r\nc" from 0 returns 2 and leaves the position at 4. At the end
// of the data it returns the EOL found, or else the end position.
qpdf_offset_t FileSource::findAndSkipNextEOL() {
    qpdf_offset_t eol = -1;
    char buffer[1024];
    for (;;) {
        const int64_t at = position_;
        const size_t n = read(buffer, sizeof buffer);
        if (n == 0) {
            return eol < 0 ? position_ : eol;
        }
        for (size_t i = 0; i < n; ++i) {
            const bool isEol = buffer[i] == '\n' || buffer[i] == '\r';
            if (eol < 0 && isEol) {
                eol = at + static_cast<int64_t>(i);
            } else if (eol >= 0 && !isEol) {
                position_ = at + static_cast<int64_t>(i);
                return eol;
            }
        }
    }
}

std::string BytesAt(int fd, int64_t offset, int64_t count) {
    // A negative count gives an empty string; the result is cut to what was read, so an error also
    // shortens it.
    std::string bytes(static_cast<size_t>(std::max<int64_t>(count, 0)), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = pread(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<int64_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

int64_t HeaderOffset(int fd) {
    // Only the first 1024 bytes are searched; e.g. 3 bytes of junk before "%PDF-" give 3.
    const size_t header = BytesAt(fd, 0, 1024).find("%PDF-");
    return header == std::string::npos ? 0 : static_cast<int64_t>(header);
}

std::unique_ptr<QPDF> ReadWhole(int fd, int64_t length, const std::string& name, std::string* why) {
    auto pdf = std::make_unique<QPDF>();
    // Warnings are collected rather than printed; anyWarnings below turns them into a refusal.
    pdf->setSuppressWarnings(true);
    try {
        pdf->processInputSource(std::make_shared<FileSource>(fd, length, name));
        // getTypeCode makes qpdf resolve each object, so damage shows now as a warning or an
        // exception.
        for (QPDFObjectHandle object : pdf->getAllObjects()) object.getTypeCode();
        QPDFPageDocumentHelper(*pdf).getAllPages();
    } catch (const std::exception& e) {
        *why = e.what();
        return nullptr;
    }
    if (pdf->anyWarnings()) {
        *why = pdf->getWarnings().front().what();
        return nullptr;
    }
    return pdf;
}

namespace {

// "startxref" as a word followed by an integer, read as tokens: a
// "startxref" inside a longer word or followed by anything else is not it.
class StartxrefFinder : public InputSource::Finder {
public:
    explicit StartxrefFinder(std::shared_ptr<InputSource> source) : source_(std::move(source)) {}
    // Leaves the source before the integer when it is one.
    bool check() override {
        QPDFTokenizer tokenizer;
        // The word must be followed by an integer token; otherwise check fails and findLast keeps
        // searching backward.
        if (!tokenizer.readToken(source_, "startxref", true).isWord("startxref")) return false;
        if (!tokenizer.readToken(source_, "startxref", true).isInteger()) return false;
        // Back to where the integer began, so the caller's next readToken reads it.
        source_->seek(source_->getLastOffset(), SEEK_SET);
        return true;
    }

private:
    std::shared_ptr<InputSource> source_;
};

}  // namespace

std::optional<int64_t> FindStartXref(int fd, int64_t fileSize) {
    // Readers look for it in the file's last kilobyte and a little more.
    constexpr int64_t kSearched = 1054;
    const int64_t header = HeaderOffset(fd);
    auto source = std::make_shared<FileSource>(fd, fileSize, "file");
    StartxrefFinder finder(source);
    // The search never starts before the header; e.g. a 500-byte file with header 0 is searched
    // from 0.
    if (!source->findLast("startxref", std::max<int64_t>(header, fileSize - kSearched), 0, finder)) {
        return std::nullopt;
    }
    std::string digits = QPDFTokenizer().readToken(source, "startxref").getValue();
    if (!digits.empty() && digits[0] == '+') digits.erase(0, 1);
    // At most 18 digits stay below 10^18, so offset * 10 plus a digit cannot overflow int64_t.
    if (digits.empty() || digits.size() > 18) return std::nullopt;  // no file is that long
    int64_t offset = 0;
    for (char digit : digits) {
        if (digit < '0' || digit > '9') return std::nullopt;
        offset = offset * 10 + (digit - '0');
    }
    return offset;
}

}  // namespace pdfhost
