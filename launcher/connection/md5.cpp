#include "launcher/connection/md5.h"

// The library's plain MD5 functions: they need no provider (see md5.h).
#define OPENSSL_API_COMPAT 10101
#include <openssl/md5.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/helpers/text.h"

namespace {

// Bytes read at a time, on the stack: a larger buffer saves a few system
// calls per megabyte but is more pages to fault in, which on a virtual
// machine can cost more than reading and hashing them.
constexpr size_t kBlockSize = 16384;

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// ---- Md5Context ----

Md5Context::Md5Context() : context_(new MD5state_st) { Reset(); }

Md5Context::~Md5Context() = default;

void Md5Context::Reset() { MD5_Init(context_.get()); }

void Md5Context::Update(const void* data, size_t size) {
    if (size > 0) MD5_Update(context_.get(), data, size);
}

void Md5Context::Final(unsigned char digest[16]) { MD5_Final(digest, context_.get()); }

// ---- wxMD5 ----

wxMD5::wxMD5(const std::string& text) { SetSourceText(text); }

void wxMD5::SetSourceText(const std::string& text) {
    source_ = Source::kText;
    text_ = text;
    path_.clear();
}

void wxMD5::SetSourceFile(const std::string& path) {
    source_ = Source::kFile;
    path_ = path;
    text_.clear();
}


bool wxMD5::SameDigest(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const int x = HexValue(a[i]);
        const int y = HexValue(b[i]);
        if (x < 0 || y < 0) {
            if (a[i] != b[i]) return false;
        } else if (x != y) {
            return false;
        }
    }
    return true;
}

std::string wxMD5::Digest(bool /*yieldToGui*/) {
    hex_.clear();
    unsigned char digest[16];
    Md5Context context;
    if (source_ == Source::kText) {
        const std::string text = text_.substr(0, text_.find('\0'));
        if (text.empty()) return hex_;
        context.Update(text.data(), text.size());
    } else if (source_ == Source::kFile) {
        // Only a regular file has a digest: a device or a pipe that a
        // manifest names would never end (and a device is not even opened).
        struct stat info;
        if (path_.empty() || ::stat(path_.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return hex_;
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return hex_;  // unreadable: no digest rather than that of nothing
        if (info.st_size > static_cast<off_t>(kBlockSize)) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        char block[kBlockSize];
        for (;;) {
            const ssize_t got = ::read(fd, block, kBlockSize);
            if (got < 0) {
                if (errno == EINTR) continue;
                ::close(fd);
                return hex_;
            }
            if (got == 0) break;
            context.Update(block, static_cast<size_t>(got));
        }
        ::close(fd);
    } else {
        return hex_;
    }
    context.Final(digest);
    hex_ = orvo::text::Hex({reinterpret_cast<const char*>(digest), 16});
    return hex_;
}

std::string wxMD5::DigestOfText(const std::string& text) { return wxMD5(text).Digest(false); }

std::string wxMD5::DigestOfFile(const std::string& path) {
    wxMD5 md5;
    md5.SetSourceFile(path);
    return md5.Digest(false);
}
