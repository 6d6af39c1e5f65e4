/*
 * Converts byte arrays to and from Base64 text, loads and saves them as files, and splits encoded
 * text into fixed-length lines and joins them back. Init must run first: it fills the encode and
 * decode tables that Encode and Decode read, and both refuse to work until ready_ is set. Every
 * member that can fail runs its body inside Reported, so a Raise inside it becomes a false result,
 * with the error copied out when the caller passes a pointer.
 */
#include "controls/formimage/logic/b64_class.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "controls/formimage/logic/picture_io.h"
#include "platform/helpers/files.h"
#include "platform/helpers/paths.h"

namespace plenvo {

namespace {

constexpr int16_t kDefaultLineLength = 76;

}  // namespace

void ClsB64::Init() {
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Entries the loop does not set stay 0, so a byte outside the alphabet decodes as the first
    // alphabet character's value.
    std::fill(std::begin(decode_), std::end(decode_), 0);
    for (int i = 0; i < 64; ++i) {
        encode_[i] = alphabet[i];
        decode_[static_cast<uint8_t>(alphabet[i])] = static_cast<uint8_t>(i);
    }
    ready_ = true;
}

bool ClsB64::Load(const std::string& path, Bytes* out, ControlError* error) {
    return Reported(error, [&] {
        using orvo::files::BoundedRead;
        std::string bytes;
        // The mapped path is read whole, capped at kMaxPictureBytes; each outcome other than Ok
        // raises its own script error, and Raise never returns, so no case falls into the next.
        switch (orvo::files::ReadFileWithin(orvo::paths::MapWindowsPath(path), kMaxPictureBytes, &bytes)) {
            case BoundedRead::Ok:
                break;
            case BoundedRead::Missing:
                Raise(kErrFileNotFound);
            case BoundedRead::NotRegular:
                Raise(kErrPathFileAccess);
            case BoundedRead::TooLarge:
                Raise(kErrOutOfMemory);
            case BoundedRead::Refused:
            case BoundedRead::Failed:
                Raise(kErrDeviceIo);
        }
        out->assign(bytes.begin(), bytes.end());
    });
}

bool ClsB64::Save(const Bytes& bytes, const std::string& path, ControlError* error) {
    return Reported(error, [&] {
        // Opened without truncation, so bytes past the written length keep their old contents.
        int fd = ::open(orvo::paths::MapWindowsPath(path).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) Raise(errno == ENOENT ? kErrPathNotFound : kErrPathFileAccess);
        size_t done = 0;
        while (done < bytes.size()) {
            // Writing at the running offset resumes after a short write; a zero or negative count
            // stops the loop, and the size check after close turns that into a device error.
            ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        if (::close(fd) != 0 || done != bytes.size()) Raise(kErrDeviceIo);
    });
}

bool ClsB64::Encode(const Bytes& in, Bytes* out, ControlError* error) const {
    return Reported(error, [&] {
        if (in.empty() || !ready_) Raise(kErrSubscript);
        const size_t n = in.size(), r = n % 3;
        // Four characters per whole three-byte group plus one group for a remainder, prefilled
        // with '='; for 5 input bytes r is 2, giving 4 + 4 = 8 characters.
        out->assign((n - r) / 3 * 4 + (r > 0 ? 4 : 0), '=');
        size_t o = 0;
        auto put = [&](uint8_t b0, uint8_t b1, uint8_t b2, int chars) {
            // The 24 bits of three bytes become four 6-bit indices; only the first `chars` are
            // written, the rest keep the '=' fill.
            const uint8_t v[4] = {static_cast<uint8_t>(b0 >> 2), static_cast<uint8_t>(((b0 & 3) << 4) | (b1 >> 4)),
                                  static_cast<uint8_t>(((b1 & 15) << 2) | (b2 >> 6)), static_cast<uint8_t>(b2 & 63)};
            for (int i = 0; i < 4; ++i) (*out)[o + i] = i < chars ? encode_[v[i]] : '=';
            o += 4;
        };
        for (size_t i = 0; i + 3 <= n; i += 3) put(in[i], in[i + 1], in[i + 2], 4);
        // One leftover byte gives two characters and two '=', two leftover bytes give three
        // characters and one '='.
        if (r == 1) put(in[n - 1], 0, 0, 2);
        if (r == 2) put(in[n - 2], in[n - 1], 0, 3);
    });
}

bool ClsB64::Decode(const Bytes& in, Bytes* out, ControlError* error) const {
    return Reported(error, [&] {
        if (in.empty() || !ready_) Raise(kErrSubscript);
        size_t n = in.size() - in.size() % 4;  // a partial last group is dropped
        size_t tailBytes = 0;
        size_t full = n;
        // Only the last whole group can hold fill: one '=' means 2 bytes, two mean 1, and that
        // group is decoded apart; for "QUI=" tailBytes is 2, full is 0 and the output is 2 bytes.
        if (n >= 4 && in[n - 1] == '=') {
            tailBytes = in[n - 2] == '=' ? 1 : 2;
            full = n - 4;
        }
        out->assign(full / 4 * 3 + tailBytes, 0);
        size_t o = 0;
        auto group = [&](size_t at, size_t count) {
            uint8_t w = decode_[in[at]], x = decode_[in[at + 1]], y = decode_[in[at + 2]], z = decode_[in[at + 3]];
            const uint8_t b[3] = {static_cast<uint8_t>((w << 2) | (x >> 4)), static_cast<uint8_t>(((x & 15) << 4) | (y >> 2)),
                                  static_cast<uint8_t>(((y & 3) << 6) | z)};
            for (size_t i = 0; i < count; ++i) (*out)[o++] = b[i];
        };
        for (size_t at = 0; at < full; at += 4) group(at, 3);
        if (tailBytes) group(full, tailBytes);
    });
}

void ClsB64::Span(const Bytes& in, std::vector<std::string>* lines, int16_t* lineLength, const std::string& lineEnd) {
    // The default is written back through the pointer so the caller sees the length actually used.
    if (*lineLength < 1) *lineLength = kDefaultLineLength;
    const size_t length = static_cast<size_t>(*lineLength);
    lines->clear();
    // Each line takes up to `length` input characters plus lineEnd; 100 characters at length 76
    // give lines of 76 and 24.
    for (size_t at = 0; at < in.size(); at += length) {
        size_t count = std::min(length, in.size() - at);
        lines->push_back(std::string(in.begin() + at, in.begin() + at + count) + lineEnd);
    }
}

bool ClsB64::Unspan(const std::vector<std::string>& lines, Bytes* out, int16_t* lineLength, const std::string& lineEnd,
                    ControlError* error) {
    return Reported(error, [&] {
        if (*lineLength < 1) *lineLength = kDefaultLineLength;
        const size_t length = static_cast<size_t>(*lineLength);
        out->clear();
        if (lines.empty()) return;
        size_t fullLines = lines.size();
        size_t shortLength = 0;
        // The last line sets the layout: when its text without lineEnd is shorter than the line
        // length it is the short tail, and every earlier line must supply exactly `length`
        // characters.
        const size_t lastLength = lines.back().size() >= lineEnd.size() ? lines.back().size() - lineEnd.size() : 0;
        if (lastLength < length) {
            shortLength = lastLength;
            --fullLines;
        }
        for (size_t i = 0; i < lines.size(); ++i) {
            std::string line = lines[i];
            if (!lineEnd.empty()) {
                // Each line is cut at the first lineEnd it holds; a line without one fails.
                size_t end = line.find(lineEnd);
                if (end == std::string::npos) Raise(kErrSubscript);
                line.resize(end);
            }
            size_t take = i < fullLines ? length : shortLength;
            // A longer line is cut to `take`; a shorter one fails with Subscript out of range.
            if (line.size() < take) Raise(kErrSubscript);
            out->insert(out->end(), line.begin(), line.begin() + take);
        }
    });
}

}  // namespace plenvo
