#include "launcher/connection/md5.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr size_t kBlockSize = 16384;

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

inline uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// ---- Md5Context (RFC 1321) ----

void Md5Context::Reset() {
    state_[0] = 0x67452301;
    state_[1] = 0xefcdab89;
    state_[2] = 0x98badcfe;
    state_[3] = 0x10325476;
    bitCount_ = 0;
}

// The four rounds written out: the compiler keeps everything in registers.
#define ORVO_MD5_STEP(f, a, b, c, d, x, t, s) \
    a += f(b, c, d) + (x) + (t);             \
    a = RotateLeft(a, s) + b;
#define ORVO_MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define ORVO_MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define ORVO_MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define ORVO_MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))

void Md5Context::Transform(const unsigned char block[64]) {
    uint32_t x[16];
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(x, block, sizeof x);
#else
    for (int i = 0; i < 16; ++i) {
        x[i] = static_cast<uint32_t>(block[i * 4]) | (static_cast<uint32_t>(block[i * 4 + 1]) << 8) |
               (static_cast<uint32_t>(block[i * 4 + 2]) << 16) | (static_cast<uint32_t>(block[i * 4 + 3]) << 24);
    }
#endif
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    ORVO_MD5_STEP(ORVO_MD5_F, a, b, c, d, x[0], kSine[0], 7)
    ORVO_MD5_STEP(ORVO_MD5_F, d, a, b, c, x[1], kSine[1], 12)
    ORVO_MD5_STEP(ORVO_MD5_F, c, d, a, b, x[2], kSine[2], 17)
    ORVO_MD5_STEP(ORVO_MD5_F, b, c, d, a, x[3], kSine[3], 22)
    ORVO_MD5_STEP(ORVO_MD5_F, a, b, c, d, x[4], kSine[4], 7)
    ORVO_MD5_STEP(ORVO_MD5_F, d, a, b, c, x[5], kSine[5], 12)
    ORVO_MD5_STEP(ORVO_MD5_F, c, d, a, b, x[6], kSine[6], 17)
    ORVO_MD5_STEP(ORVO_MD5_F, b, c, d, a, x[7], kSine[7], 22)
    ORVO_MD5_STEP(ORVO_MD5_F, a, b, c, d, x[8], kSine[8], 7)
    ORVO_MD5_STEP(ORVO_MD5_F, d, a, b, c, x[9], kSine[9], 12)
    ORVO_MD5_STEP(ORVO_MD5_F, c, d, a, b, x[10], kSine[10], 17)
    ORVO_MD5_STEP(ORVO_MD5_F, b, c, d, a, x[11], kSine[11], 22)
    ORVO_MD5_STEP(ORVO_MD5_F, a, b, c, d, x[12], kSine[12], 7)
    ORVO_MD5_STEP(ORVO_MD5_F, d, a, b, c, x[13], kSine[13], 12)
    ORVO_MD5_STEP(ORVO_MD5_F, c, d, a, b, x[14], kSine[14], 17)
    ORVO_MD5_STEP(ORVO_MD5_F, b, c, d, a, x[15], kSine[15], 22)
    ORVO_MD5_STEP(ORVO_MD5_G, a, b, c, d, x[1], kSine[16], 5)
    ORVO_MD5_STEP(ORVO_MD5_G, d, a, b, c, x[6], kSine[17], 9)
    ORVO_MD5_STEP(ORVO_MD5_G, c, d, a, b, x[11], kSine[18], 14)
    ORVO_MD5_STEP(ORVO_MD5_G, b, c, d, a, x[0], kSine[19], 20)
    ORVO_MD5_STEP(ORVO_MD5_G, a, b, c, d, x[5], kSine[20], 5)
    ORVO_MD5_STEP(ORVO_MD5_G, d, a, b, c, x[10], kSine[21], 9)
    ORVO_MD5_STEP(ORVO_MD5_G, c, d, a, b, x[15], kSine[22], 14)
    ORVO_MD5_STEP(ORVO_MD5_G, b, c, d, a, x[4], kSine[23], 20)
    ORVO_MD5_STEP(ORVO_MD5_G, a, b, c, d, x[9], kSine[24], 5)
    ORVO_MD5_STEP(ORVO_MD5_G, d, a, b, c, x[14], kSine[25], 9)
    ORVO_MD5_STEP(ORVO_MD5_G, c, d, a, b, x[3], kSine[26], 14)
    ORVO_MD5_STEP(ORVO_MD5_G, b, c, d, a, x[8], kSine[27], 20)
    ORVO_MD5_STEP(ORVO_MD5_G, a, b, c, d, x[13], kSine[28], 5)
    ORVO_MD5_STEP(ORVO_MD5_G, d, a, b, c, x[2], kSine[29], 9)
    ORVO_MD5_STEP(ORVO_MD5_G, c, d, a, b, x[7], kSine[30], 14)
    ORVO_MD5_STEP(ORVO_MD5_G, b, c, d, a, x[12], kSine[31], 20)
    ORVO_MD5_STEP(ORVO_MD5_H, a, b, c, d, x[5], kSine[32], 4)
    ORVO_MD5_STEP(ORVO_MD5_H, d, a, b, c, x[8], kSine[33], 11)
    ORVO_MD5_STEP(ORVO_MD5_H, c, d, a, b, x[11], kSine[34], 16)
    ORVO_MD5_STEP(ORVO_MD5_H, b, c, d, a, x[14], kSine[35], 23)
    ORVO_MD5_STEP(ORVO_MD5_H, a, b, c, d, x[1], kSine[36], 4)
    ORVO_MD5_STEP(ORVO_MD5_H, d, a, b, c, x[4], kSine[37], 11)
    ORVO_MD5_STEP(ORVO_MD5_H, c, d, a, b, x[7], kSine[38], 16)
    ORVO_MD5_STEP(ORVO_MD5_H, b, c, d, a, x[10], kSine[39], 23)
    ORVO_MD5_STEP(ORVO_MD5_H, a, b, c, d, x[13], kSine[40], 4)
    ORVO_MD5_STEP(ORVO_MD5_H, d, a, b, c, x[0], kSine[41], 11)
    ORVO_MD5_STEP(ORVO_MD5_H, c, d, a, b, x[3], kSine[42], 16)
    ORVO_MD5_STEP(ORVO_MD5_H, b, c, d, a, x[6], kSine[43], 23)
    ORVO_MD5_STEP(ORVO_MD5_H, a, b, c, d, x[9], kSine[44], 4)
    ORVO_MD5_STEP(ORVO_MD5_H, d, a, b, c, x[12], kSine[45], 11)
    ORVO_MD5_STEP(ORVO_MD5_H, c, d, a, b, x[15], kSine[46], 16)
    ORVO_MD5_STEP(ORVO_MD5_H, b, c, d, a, x[2], kSine[47], 23)
    ORVO_MD5_STEP(ORVO_MD5_I, a, b, c, d, x[0], kSine[48], 6)
    ORVO_MD5_STEP(ORVO_MD5_I, d, a, b, c, x[7], kSine[49], 10)
    ORVO_MD5_STEP(ORVO_MD5_I, c, d, a, b, x[14], kSine[50], 15)
    ORVO_MD5_STEP(ORVO_MD5_I, b, c, d, a, x[5], kSine[51], 21)
    ORVO_MD5_STEP(ORVO_MD5_I, a, b, c, d, x[12], kSine[52], 6)
    ORVO_MD5_STEP(ORVO_MD5_I, d, a, b, c, x[3], kSine[53], 10)
    ORVO_MD5_STEP(ORVO_MD5_I, c, d, a, b, x[10], kSine[54], 15)
    ORVO_MD5_STEP(ORVO_MD5_I, b, c, d, a, x[1], kSine[55], 21)
    ORVO_MD5_STEP(ORVO_MD5_I, a, b, c, d, x[8], kSine[56], 6)
    ORVO_MD5_STEP(ORVO_MD5_I, d, a, b, c, x[15], kSine[57], 10)
    ORVO_MD5_STEP(ORVO_MD5_I, c, d, a, b, x[6], kSine[58], 15)
    ORVO_MD5_STEP(ORVO_MD5_I, b, c, d, a, x[13], kSine[59], 21)
    ORVO_MD5_STEP(ORVO_MD5_I, a, b, c, d, x[4], kSine[60], 6)
    ORVO_MD5_STEP(ORVO_MD5_I, d, a, b, c, x[11], kSine[61], 10)
    ORVO_MD5_STEP(ORVO_MD5_I, c, d, a, b, x[2], kSine[62], 15)
    ORVO_MD5_STEP(ORVO_MD5_I, b, c, d, a, x[9], kSine[63], 21)
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}

#undef ORVO_MD5_STEP
#undef ORVO_MD5_F
#undef ORVO_MD5_G
#undef ORVO_MD5_H
#undef ORVO_MD5_I

void Md5Context::Update(const void* data, size_t size) {
    const auto* in = static_cast<const unsigned char*>(data);
    size_t fill = static_cast<size_t>((bitCount_ >> 3) & 63);
    bitCount_ += static_cast<uint64_t>(size) << 3;
    if (fill > 0) {
        const size_t take = std::min(size, 64 - fill);
        std::memcpy(buffer_ + fill, in, take);
        fill += take;
        in += take;
        size -= take;
        if (fill < 64) return;
        Transform(buffer_);
    }
    while (size >= 64) {
        Transform(in);
        in += 64;
        size -= 64;
    }
    if (size > 0) std::memcpy(buffer_, in, size);
}

void Md5Context::Final(unsigned char digest[16]) {
    const uint64_t bits = bitCount_;
    unsigned char length[8];
    for (int i = 0; i < 8; ++i) length[i] = static_cast<unsigned char>(bits >> (8 * i));
    static const unsigned char kPadding[64] = {0x80};
    const size_t fill = static_cast<size_t>((bits >> 3) & 63);
    Update(kPadding, fill < 56 ? 56 - fill : 120 - fill);
    Update(length, 8);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) digest[i * 4 + j] = static_cast<unsigned char>(state_[i] >> (8 * j));
    }
}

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

std::string wxMD5::ToHex(const unsigned char digest[16]) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex(32, '0');
    for (int i = 0; i < 16; ++i) {
        hex[2 * i] = kDigits[digest[i] >> 4];
        hex[2 * i + 1] = kDigits[digest[i] & 15];
    }
    return hex;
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
        // manifest names would never end.
        struct stat info;
        if (path_.empty() || ::stat(path_.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return hex_;
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return hex_;  // unreadable: no digest rather than that of nothing
        std::string block(kBlockSize, '\0');
        for (;;) {
            const ssize_t got = ::read(fd, block.data(), block.size());
            if (got < 0) {
                if (errno == EINTR) continue;
                ::close(fd);
                return hex_;
            }
            if (got == 0) break;
            context.Update(block.data(), static_cast<size_t>(got));
        }
        ::close(fd);
    } else {
        return hex_;
    }
    context.Final(digest);
    hex_ = ToHex(digest);
    return hex_;
}

std::string wxMD5::DigestOfText(const std::string& text) { return wxMD5(text).Digest(false); }

std::string wxMD5::DigestOfFile(const std::string& path) {
    wxMD5 md5;
    md5.SetSourceFile(path);
    return md5.Digest(false);
}
