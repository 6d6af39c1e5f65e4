// Feeds arbitrary bytes to the frame reader, whole and in pieces whose sizes
// the input chooses; both must read the same frames.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "launcher/connection/message.h"

namespace {

struct Seen {
    int32_t code;
    int32_t id;
    std::string string1;
    std::string string2;
    std::string payload;
    bool operator==(const Seen&) const = default;
};

// A small cap keeps the fuzzer's memory bounded; the logic is the same.
constexpr int32_t kCap = 1 << 20;

std::vector<Seen> Read(const uint8_t* data, size_t size, size_t step, bool* malformed) {
    FrameReader reader(kCap);
    std::vector<Seen> seen;
    *malformed = false;
    size_t at = 0;
    while (at < size && !*malformed) {
        const size_t piece = step == 0 ? size - at : std::min(step, size - at);
        size_t offset = 0;
        while (offset < piece) {
            size_t used = 0;
            const FrameReader::Status status =
                reader.Feed(reinterpret_cast<const char*>(data) + at + offset, piece - offset, &used);
            if (used > piece - offset) std::abort();
            offset += used;
            if (status == FrameReader::Status::kComplete) {
                const HeldMessage m = reader.TakeHeld();
                if (!m || m->GetCode() <= 0) std::abort();
                seen.push_back({m->GetCode(), m->GetId(), m->GetString1(), m->GetString2(), m->GetPayload()});
            } else if (status == FrameReader::Status::kMalformed) {
                *malformed = true;
                break;
            } else if (offset != piece) {
                std::abort();  // "needs more" must have used every byte
            }
        }
        at += piece;
    }
    return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t step = 1 + data[0] % 13;
    bool wholeMalformed = false;
    bool piecesMalformed = false;
    const std::vector<Seen> whole = Read(data + 1, size - 1, 0, &wholeMalformed);
    const std::vector<Seen> pieces = Read(data + 1, size - 1, step, &piecesMalformed);
    if (whole != pieces || wholeMalformed != piecesMalformed) std::abort();
    return 0;
}
