#include "launcher/connection/md5_lanes.h"

// The library's plain MD5 state is used to finish a file alone from where
// its lane stopped (the provider interface cannot start from a given state).
#define OPENSSL_API_COMPAT 10101
#include <openssl/md5.h>

#include <fcntl.h>
#include <immintrin.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "launcher/connection/md5.h"
#include "platform/helpers/text.h"

namespace md5_lanes {

namespace {

constexpr int kLanes = 16;  // two groups of the eight 32-bit lanes of a 256-bit vector
constexpr size_t kBlock = 64;
// Bytes read for a lane at a time; room for the padding (two blocks) too.
// Sixteen of them stay within a core's second-level cache (the kernel's copy
// is then read back from there by the rounds), and a thread's first check
// faults in a quarter of a megabyte: on a virtual machine a page fault can
// cost tens of microseconds, more than reading and hashing the page, while
// reads twice as large save only a few system calls per megabyte.
constexpr size_t kLaneBuffer = 16 * 1024;
constexpr size_t kLaneRoom = kLaneBuffer + 2 * kBlock;
// Below this many files in the lanes, the rest go on one at a time.
constexpr int kMinLanes = 3;

constexpr uint32_t kInit[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};

constexpr uint32_t kT[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

#define ORVO_AVX2 __attribute__((target("avx2")))

ORVO_AVX2 inline __m256i Rotl(__m256i x, int s) {
    return _mm256_or_si256(_mm256_slli_epi32(x, s), _mm256_srli_epi32(x, 32 - s));
}

// Eight rows of eight 32-bit words become eight columns.
ORVO_AVX2 inline void Transpose(__m256i r[8]) {
    const __m256i t0 = _mm256_unpacklo_epi32(r[0], r[1]);
    const __m256i t1 = _mm256_unpackhi_epi32(r[0], r[1]);
    const __m256i t2 = _mm256_unpacklo_epi32(r[2], r[3]);
    const __m256i t3 = _mm256_unpackhi_epi32(r[2], r[3]);
    const __m256i t4 = _mm256_unpacklo_epi32(r[4], r[5]);
    const __m256i t5 = _mm256_unpackhi_epi32(r[4], r[5]);
    const __m256i t6 = _mm256_unpacklo_epi32(r[6], r[7]);
    const __m256i t7 = _mm256_unpackhi_epi32(r[6], r[7]);
    const __m256i u0 = _mm256_unpacklo_epi64(t0, t2);
    const __m256i u1 = _mm256_unpackhi_epi64(t0, t2);
    const __m256i u2 = _mm256_unpacklo_epi64(t1, t3);
    const __m256i u3 = _mm256_unpackhi_epi64(t1, t3);
    const __m256i u4 = _mm256_unpacklo_epi64(t4, t6);
    const __m256i u5 = _mm256_unpackhi_epi64(t4, t6);
    const __m256i u6 = _mm256_unpacklo_epi64(t5, t7);
    const __m256i u7 = _mm256_unpackhi_epi64(t5, t7);
    r[0] = _mm256_permute2x128_si256(u0, u4, 0x20);
    r[1] = _mm256_permute2x128_si256(u1, u5, 0x20);
    r[2] = _mm256_permute2x128_si256(u2, u6, 0x20);
    r[3] = _mm256_permute2x128_si256(u3, u7, 0x20);
    r[4] = _mm256_permute2x128_si256(u0, u4, 0x31);
    r[5] = _mm256_permute2x128_si256(u1, u5, 0x31);
    r[6] = _mm256_permute2x128_si256(u2, u6, 0x31);
    r[7] = _mm256_permute2x128_si256(u3, u7, 0x31);
}

// The rounds over `count` blocks of each lane's data into the lanes' states,
// written once for both instruction sets below. Two groups of eight lanes
// go through the steps side by side: each step waits on the one before it,
// and the other group's step fills that wait.
#define ORVO_LOAD(M, first)                                                                                     \
    for (int half = 0; half < 2; ++half) {                                                                      \
        __m256i rows[8];                                                                                        \
        for (int lane = 0; lane < 8; ++lane) {                                                                  \
            rows[lane] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(                                    \
                data[(first) + lane] + block * kBlock + static_cast<size_t>(half) * 32));                       \
        }                                                                                                       \
        Transpose(rows);                                                                                        \
        for (int w = 0; w < 8; ++w) M[half * 8 + w] = rows[w];                                                  \
    }

#define ORVO_STEP(f, w, x, y, z, M, k, s, i)                                                                   \
    w = _mm256_add_epi32(x, ROTL(_mm256_add_epi32(_mm256_add_epi32(w, f(x, y, z)),                             \
                                                  _mm256_add_epi32(M[k], _mm256_set1_epi32(static_cast<int>(kT[i])))), \
                                 s))
#define ORVO_STEP2(f, w, x, y, z, k, s, i) \
    ORVO_STEP(f, w, x, y, z, m, k, s, i);  \
    ORVO_STEP(f, w##2, x##2, y##2, z##2, n, k, s, i)
#define ORVO_ROUND(f, K0, K1, K2, K3, S0, S1, S2, S3, base)                                                    \
    for (int i = 0; i < 16; i += 4) {                                                                           \
        ORVO_STEP2(f, a, b, c, d, K0, S0, base + i + 0);                                                        \
        ORVO_STEP2(f, d, a, b, c, K1, S1, base + i + 1);                                                        \
        ORVO_STEP2(f, c, d, a, b, K2, S2, base + i + 2);                                                        \
        ORVO_STEP2(f, b, c, d, a, K3, S3, base + i + 3);                                                        \
    }

#define ORVO_ROUND1(f, K0, K1, K2, K3, S0, S1, S2, S3, base)                                                   \
    for (int i = 0; i < 16; i += 4) {                                                                           \
        ORVO_STEP(f, a, b, c, d, m, K0, S0, base + i + 0);                                                      \
        ORVO_STEP(f, d, a, b, c, m, K1, S1, base + i + 1);                                                      \
        ORVO_STEP(f, c, d, a, b, m, K2, S2, base + i + 2);                                                      \
        ORVO_STEP(f, b, c, d, a, m, K3, S3, base + i + 3);                                                      \
    }

// The rounds of all four functions over one or both groups.
#define ORVO_ROUNDS(ROUND, F, G, H, I)                                                                          \
    ROUND(F, i + 0, i + 1, i + 2, i + 3, 7, 12, 17, 22, 0)                                                      \
    ROUND(G, (5 * (i + 0) + 1) % 16, (5 * (i + 1) + 1) % 16, (5 * (i + 2) + 1) % 16, (5 * (i + 3) + 1) % 16, 5,  \
          9, 14, 20, 16)                                                                                        \
    ROUND(H, (3 * (i + 0) + 5) % 16, (3 * (i + 1) + 5) % 16, (3 * (i + 2) + 5) % 16, (3 * (i + 3) + 5) % 16, 4,  \
          11, 16, 23, 32)                                                                                       \
    ROUND(I, (7 * (i + 0)) % 16, (7 * (i + 1)) % 16, (7 * (i + 2)) % 16, (7 * (i + 3)) % 16, 6, 10, 15, 21, 48)

// One group only, for a thread with eight files or fewer.
#define ORVO_MD5_COMPRESS1(F, G, H, I)                                                                         \
    __m256i a = state[0], b = state[1], c = state[2], d = state[3];                                             \
    for (size_t block = 0; block < count; ++block) {                                                            \
        __m256i m[16];                                                                                          \
        ORVO_LOAD(m, 0)                                                                                         \
        const __m256i a0 = a, b0 = b, c0 = c, d0 = d;                                                           \
        ORVO_ROUNDS(ORVO_ROUND1, F, G, H, I)                                                                    \
        a = _mm256_add_epi32(a, a0);                                                                            \
        b = _mm256_add_epi32(b, b0);                                                                            \
        c = _mm256_add_epi32(c, c0);                                                                            \
        d = _mm256_add_epi32(d, d0);                                                                            \
    }                                                                                                           \
    state[0] = a;                                                                                               \
    state[1] = b;                                                                                               \
    state[2] = c;                                                                                               \
    state[3] = d;

#define ORVO_MD5_COMPRESS(F, G, H, I)                                                                          \
    __m256i a = state[0], b = state[1], c = state[2], d = state[3];                                             \
    __m256i a2 = state[4], b2 = state[5], c2 = state[6], d2 = state[7];                                         \
    for (size_t block = 0; block < count; ++block) {                                                            \
        __m256i m[16], n[16];                                                                                   \
        ORVO_LOAD(m, 0)                                                                                         \
        ORVO_LOAD(n, 8)                                                                                         \
        const __m256i a0 = a, b0 = b, c0 = c, d0 = d, a20 = a2, b20 = b2, c20 = c2, d20 = d2;                   \
        ORVO_ROUNDS(ORVO_ROUND, F, G, H, I)                                                                     \
        a = _mm256_add_epi32(a, a0);                                                                            \
        b = _mm256_add_epi32(b, b0);                                                                            \
        c = _mm256_add_epi32(c, c0);                                                                            \
        d = _mm256_add_epi32(d, d0);                                                                            \
        a2 = _mm256_add_epi32(a2, a20);                                                                         \
        b2 = _mm256_add_epi32(b2, b20);                                                                         \
        c2 = _mm256_add_epi32(c2, c20);                                                                         \
        d2 = _mm256_add_epi32(d2, d20);                                                                         \
    }                                                                                                           \
    state[0] = a;                                                                                               \
    state[1] = b;                                                                                               \
    state[2] = c;                                                                                               \
    state[3] = d;                                                                                               \
    state[4] = a2;                                                                                              \
    state[5] = b2;                                                                                              \
    state[6] = c2;                                                                                              \
    state[7] = d2;

// AVX2: rotations and the round functions from shifts and logic.
#define ROTL(x, s) Rotl(x, s)
#define F2(x, y, z) _mm256_xor_si256(z, _mm256_and_si256(x, _mm256_xor_si256(y, z)))
#define G2(x, y, z) _mm256_xor_si256(y, _mm256_and_si256(z, _mm256_xor_si256(x, y)))
#define H2(x, y, z) _mm256_xor_si256(_mm256_xor_si256(x, y), z)
#define I2(x, y, z) _mm256_xor_si256(y, _mm256_or_si256(x, _mm256_xor_si256(z, _mm256_set1_epi32(-1))))
ORVO_AVX2 void Compress(__m256i state[8], const unsigned char* const data[kLanes], size_t count) {
    ORVO_MD5_COMPRESS(F2, G2, H2, I2)
}
ORVO_AVX2 void Compress1(__m256i state[8], const unsigned char* const data[kLanes], size_t count) {
    ORVO_MD5_COMPRESS1(F2, G2, H2, I2)
}
#undef ROTL

// AVX-512 on the same lanes: a rotation and each round function are one
// instruction apiece (a third fewer instructions per block).
#define ROTL(x, s) _mm256_rol_epi32(x, s)
#define F5(x, y, z) _mm256_ternarylogic_epi32(x, y, z, 0xCA)
#define G5(x, y, z) _mm256_ternarylogic_epi32(x, y, z, 0xE4)
#define H5(x, y, z) _mm256_ternarylogic_epi32(x, y, z, 0x96)
#define I5(x, y, z) _mm256_ternarylogic_epi32(x, y, z, 0x39)
__attribute__((target("avx2,avx512f,avx512vl"))) void Compress512(__m256i state[8],
                                                                   const unsigned char* const data[kLanes],
                                                                   size_t count) {
    ORVO_MD5_COMPRESS(F5, G5, H5, I5)
}
__attribute__((target("avx2,avx512f,avx512vl"))) void Compress512One(__m256i state[8],
                                                                      const unsigned char* const data[kLanes],
                                                                      size_t count) {
    ORVO_MD5_COMPRESS1(F5, G5, H5, I5)
}
#undef ROTL
#undef ORVO_STEP
#undef ORVO_STEP2
#undef ORVO_ROUND
#undef ORVO_ROUND1
#undef ORVO_ROUNDS
#undef ORVO_LOAD
#undef ORVO_MD5_COMPRESS
#undef ORVO_MD5_COMPRESS1

using CompressFn = void (*)(__m256i state[8], const unsigned char* const data[kLanes], size_t count);

std::atomic<bool> g_avx2Only{false};

// Both groups, or the first only (lanes 0-7) for eight files or fewer.
CompressFn PickCompress(bool bothGroups) {
    static const bool wide = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
    if (wide && !g_avx2Only.load()) return bothGroups ? Compress512 : Compress512One;
    return bothGroups ? Compress : Compress1;
}

// One file in a lane.
struct Lane {
    int fd = -1;
    std::string* digest = nullptr;  // where the file's digest goes
    uint64_t hashed = 0;    // bytes of the file through the rounds so far
    uint64_t length = 0;    // bytes of the file read so far
    uint64_t size = 0;      // the file's size when it was opened
    size_t offset = 0;      // first byte not yet through the rounds
    size_t end = 0;         // bytes in the buffer
    bool padded = false;    // the file's end and its padding are in the buffer
    unsigned char* buffer = nullptr;  // kLaneRoom bytes of the thread's arena

    bool Busy() const { return fd >= 0 || padded; }
    size_t Blocks() const { return (end - offset) / kBlock; }
};

// Opens the file as wxMD5 would: only a regular file, never a device.
int OpenRegular(const std::string& path, uint64_t* size) {
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0 && info.st_size > static_cast<off_t>(kLaneBuffer)) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    *size = static_cast<uint64_t>(info.st_size);
    return fd;
}

// Reads into the lane until a block is there or the file ends (then adds
// the padding). False on a read error.
bool Fill(Lane& lane) {
    if (lane.padded || lane.end - lane.offset >= kBlock) return true;
    const size_t left = lane.end - lane.offset;
    std::memmove(lane.buffer, lane.buffer + lane.offset, left);
    lane.offset = 0;
    lane.end = left;
    while (lane.end < kLaneBuffer) {
        const ssize_t got = ::read(lane.fd, lane.buffer + lane.end, kLaneBuffer - lane.end);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A read short of what was asked that reaches the size the file had
        // at its opening is at the end: most files of a cache fit in one
        // read, and asking again only to be told so would be a system call
        // more per file. A file that grew since goes on being read.
        const bool atEnd = got == 0 || (static_cast<size_t>(got) < kLaneBuffer - lane.end &&
                                        lane.length + static_cast<uint64_t>(got) == lane.size);
        if (got > 0) {
            lane.end += static_cast<size_t>(got);
            lane.length += static_cast<uint64_t>(got);
        }
        if (atEnd) {
            // The end: 0x80, zeros up to 56 bytes into a block, the length in bits.
            unsigned char* p = lane.buffer;
            p[lane.end++] = 0x80;
            while (lane.end % kBlock != 56) p[lane.end++] = 0;
            const uint64_t bits = lane.length * 8;
            for (int i = 0; i < 8; ++i) p[lane.end++] = static_cast<unsigned char>(bits >> (8 * i));
            lane.padded = true;
            ::close(lane.fd);
            lane.fd = -1;
            return true;
        }
        if (lane.end - lane.offset >= kBlock) break;
    }
    return true;
}

// Lane l is element l % 8 of group l / 8 (state[4 * group + word]).
ORVO_AVX2 void SetLaneState(__m256i state[8], int lane, const uint32_t words[4]) {
    alignas(32) uint32_t column[8];
    for (int w = 0; w < 4; ++w) {
        __m256i& word = state[4 * (lane / 8) + w];
        _mm256_store_si256(reinterpret_cast<__m256i*>(column), word);
        column[lane % 8] = words[w];
        word = _mm256_load_si256(reinterpret_cast<const __m256i*>(column));
    }
}

ORVO_AVX2 void GetLaneState(const __m256i state[8], int lane, uint32_t words[4]) {
    alignas(32) uint32_t column[8];
    for (int w = 0; w < 4; ++w) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(column), state[4 * (lane / 8) + w]);
        words[w] = column[lane % 8];
    }
}

std::string Hex(const uint32_t words[4]) {
    unsigned char digest[16];
    for (int w = 0; w < 4; ++w) {
        for (int i = 0; i < 4; ++i) digest[4 * w + i] = static_cast<unsigned char>(words[w] >> (8 * i));
    }
    return orvo::text::Hex({reinterpret_cast<const char*>(digest), 16});
}

// Finishes a lane's file alone, from the state its lane reached.
std::string FinishAlone(Lane& lane, const uint32_t words[4]) {
    MD5_CTX context;
    MD5_Init(&context);
    context.A = words[0];
    context.B = words[1];
    context.C = words[2];
    context.D = words[3];
    if (lane.padded) {
        // The end and its padding are in the buffer, whole blocks.
        for (size_t at = lane.offset; at < lane.end; at += kBlock) MD5_Transform(&context, lane.buffer + at);
        const uint32_t done[4] = {context.A, context.B, context.C, context.D};
        return Hex(done);
    }
    context.Nl = static_cast<MD5_LONG>((lane.hashed * 8) & 0xffffffffu);
    context.Nh = static_cast<MD5_LONG>((lane.hashed * 8) >> 32);
    MD5_Update(&context, lane.buffer + lane.offset, lane.end - lane.offset);
    // The rest is read through the lane's own buffer: a buffer of its own
    // would be another few dozen pages to fault in for every thread, where a
    // page fault can cost more than hashing the page, and larger reads save
    // little (one file's rounds are far slower than the copy).
    bool ok = true;
    while (lane.fd >= 0) {
        const ssize_t got = ::read(lane.fd, lane.buffer, kLaneBuffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        MD5_Update(&context, lane.buffer, static_cast<size_t>(got));
    }
    unsigned char digest[16];
    MD5_Final(digest, &context);
    return ok ? orvo::text::Hex({reinterpret_cast<const char*>(digest), 16}) : std::string();
}

void Release(Lane& lane) {
    if (lane.fd >= 0) ::close(lane.fd);
    lane.fd = -1;
    lane.padded = false;
    lane.hashed = lane.length = lane.size = 0;
    lane.offset = lane.end = 0;
}

constexpr size_t kArenaBytes = (kLanes + 1) * kLaneRoom;

struct ArenaUnmap {
    void operator()(unsigned char* bytes) const { ::munmap(bytes, kArenaBytes); }
};

// The lanes' buffers and what an empty lane digests meanwhile (and throws
// away), kept for the thread's next files: hashing threads are kept
// threads, and fresh buffers would be mapped and faulted in again at every
// check. The kernel fills in every page at once, zeroed, when it maps them
// (one call, where touching them would take a fault per page, and faults
// of several threads at once wait on each other), so none faults in while
// hashing.
unsigned char* Arena() {
    thread_local const std::unique_ptr<unsigned char, ArenaUnmap> arena = [] {
        void* mapped = ::mmap(nullptr, kArenaBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE,
                              -1, 0);
        if (mapped == MAP_FAILED) throw std::bad_alloc();
        return std::unique_ptr<unsigned char, ArenaUnmap>(static_cast<unsigned char*>(mapped));
    }();
    return arena.get();
}

ORVO_AVX2 void DigestInLanes(FileFeed* feed, int width) {
    const CompressFn compress = PickCompress(width > kLanes / 2);
    unsigned char* const arena = Arena();
    Lane lanes[kLanes];
    for (int l = 0; l < kLanes; ++l) lanes[l].buffer = arena + static_cast<size_t>(l) * kLaneRoom;
    const unsigned char* const idle = arena + kLanes * kLaneRoom;
    __m256i state[8];
    for (int w = 0; w < 8; ++w) state[w] = _mm256_set1_epi32(static_cast<int>(kInit[w % 4]));
    bool more = true;
    for (;;) {
        // Empty lanes take the next files; with every lane empty, the
        // thread waits for one (or for the feed's end).
        int filled = 0;
        for (const Lane& lane : lanes) filled += lane.Busy() ? 1 : 0;
        for (int l = 0; l < width && more; ++l) {
            Lane& lane = lanes[l];
            while (!lane.Busy() && more) {
                FileFeed::File file;
                const FileFeed::Taken taken = feed->Take(filled == 0, &file);
                if (taken == FileFeed::Taken::kEnded) more = false;
                if (taken != FileFeed::Taken::kFile) break;
                lane.digest = file.digest;
                lane.fd = OpenRegular(*file.path, &lane.size);
                if (lane.fd < 0) {
                    lane.digest->clear();  // no digest
                    continue;
                }
                SetLaneState(state, l, kInit);
                if (Fill(lane)) {
                    ++filled;
                } else {
                    Release(lane);
                }
            }
            if (!lane.Busy()) break;  // nothing there now: hash what the lanes hold
        }
        int busy = 0;
        size_t count = SIZE_MAX;
        for (Lane& lane : lanes) {
            if (!lane.Busy()) continue;
            ++busy;
            count = std::min(count, lane.Blocks());
        }
        if (busy == 0) return;
        if (!more && busy < kMinLanes) {
            for (int l = 0; l < kLanes; ++l) {
                if (!lanes[l].Busy()) continue;
                uint32_t words[4];
                GetLaneState(state, l, words);
                *lanes[l].digest = FinishAlone(lanes[l], words);
                Release(lanes[l]);
            }
            return;
        }
        const unsigned char* data[kLanes];
        for (int l = 0; l < kLanes; ++l) data[l] = lanes[l].Busy() ? lanes[l].buffer + lanes[l].offset : idle;
        compress(state, data, count);
        for (int l = 0; l < kLanes; ++l) {
            Lane& lane = lanes[l];
            if (!lane.Busy()) continue;
            lane.offset += count * kBlock;
            lane.hashed += count * kBlock;
            if (lane.padded && lane.offset == lane.end) {
                uint32_t words[4];
                GetLaneState(state, l, words);
                *lane.digest = Hex(words);
                Release(lane);
            } else if (!Fill(lane)) {
                lane.digest->clear();  // unreadable: no digest
                Release(lane);
            }
        }
    }
}

}  // namespace

void UseAvx2Only(bool only) { g_avx2Only = only; }

void PrepareThread() {
    if (Available()) Arena();
}

bool Available() {
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

void DigestFed(FileFeed* feed, int lanes) {
    if (Available() && lanes >= kMinLanes) {
        DigestInLanes(feed, std::min(lanes, kLanes));
        return;
    }
    FileFeed::File file;
    while (feed->Take(true, &file) == FileFeed::Taken::kFile) *file.digest = wxMD5::DigestOfFile(*file.path);
}

}  // namespace md5_lanes
