// An open file as qpdf reads it, cut after its first `length` bytes: an
// earlier revision of a file that updates were appended to is read as the
// file it was when that revision was written.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <qpdf/InputSource.hh>
#include <qpdf/QPDF.hh>

namespace pdfhost {

class FileSource : public InputSource {
public:
    // `fd` stays open and owned by the caller while this source is used.
    FileSource(int fd, int64_t length, std::string name);

    qpdf_offset_t findAndSkipNextEOL() override;
    std::string const& getName() const override { return name_; }
    qpdf_offset_t tell() override { return position_; }
    void seek(qpdf_offset_t offset, int whence) override;
    void rewind() override { position_ = 0; }
    size_t read(char* buffer, size_t length) override;
    void unreadCh(char) override;

private:
    int fd_;
    int64_t length_;
    std::string name_;
    int64_t position_ = 0;
};

// `bytes` bytes of `fd` from `offset`, fewer where the file ends.
std::string BytesAt(int fd, int64_t offset, int64_t count);

// Bytes before "%PDF-" in the file's first kilobyte, which readers skip:
// the file's offsets count from there. 0 when there is no header.
int64_t HeaderOffset(int fd);

// The cross-reference section a reader starts from: the offset after the
// last "startxref" in the file's end that is followed by an integer, as
// qpdf finds it (relative to the header). Nothing when there is none.
std::optional<int64_t> FindStartXref(int fd, int64_t fileSize);

// The first `length` bytes of `fd` read as a reader reads a file, every
// object and the page tree; nothing, with the reason, when a reader would
// have to repair it (qpdf warned or gave up).
std::unique_ptr<QPDF> ReadWhole(int fd, int64_t length, const std::string& name, std::string* why);

}  // namespace pdfhost
