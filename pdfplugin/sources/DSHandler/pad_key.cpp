/*
 * Supplies the pad's default key and the document key, and decodes hexadecimal text. The default
 * key comes from the machine-wide registry setting when that holds exactly 16 printable ASCII
 * characters. Otherwise it is rebuilt from four masked four-character pieces, unmasked with a
 * runtime copy of the mask.
 */
#include "pdfplugin/sources/DSHandler/pad_key.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/winapi/registry.h"
#include "platform/helpers/text.h"

namespace penvoss {
namespace {

// Masked pieces, so that the key never sits in the binary as one text.
constexpr unsigned char kMask = 0x3C;
constexpr std::array<unsigned char, 4> kPieceC = {'A' ^ kMask, '4' ^ kMask, 'D' ^ kMask, '2' ^ kMask};
constexpr std::array<unsigned char, 4> kPieceA = {'5' ^ kMask, 'B' ^ kMask, '1' ^ kMask, 'E' ^ kMask};
constexpr std::array<unsigned char, 4> kPieceD = {'F' ^ kMask, '8' ^ kMask, '6' ^ kMask, 'E' ^ kMask};
constexpr std::array<unsigned char, 4> kPieceB = {'7' ^ kMask, 'C' ^ kMask, '9' ^ kMask, '3' ^ kMask};
// Being volatile, the mask is read each time Append runs, so the pieces are unmasked only at run
// time.
volatile unsigned char g_runtimeMask = kMask;

void Append(std::string* key, const std::array<unsigned char, 4>& piece) {
    for (unsigned char ch : piece) key->push_back(static_cast<char>(ch ^ g_runtimeMask));
}

std::optional<std::string> Setting() {
    auto value = orvo::reg::GetString(orvo::reg::Hive::LocalMachine, "Software\\Orvo\\Security", "PadDefaultKey");
    if (!value || value->size() != 16 ||
        !std::all_of(value->begin(), value->end(), [](char c) { return c >= 0x20 && c <= 0x7E; })) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::string PadDefaultKey() {
    if (auto setting = Setting()) return *setting;
    std::string key;
    // The pieces are appended in the order A, B, C, D, not in their declared order, and reordering
    // these calls changes the key.
    Append(&key, kPieceA);
    Append(&key, kPieceB);
    Append(&key, kPieceC);
    Append(&key, kPieceD);
    return key;
}

std::string DocumentKey(const uint8_t* digest) {
    // Reads exactly 20 bytes from digest, so the caller must pass at least that many.
    return orvo::text::Hex({reinterpret_cast<const char*>(digest), 20});
}

size_t HexDecode(const std::string& text, uint8_t* out, size_t capacity) {
    auto digit = [](char ch) -> int {
        if (ch >= '0' && ch <= '9') return ch - '0';
        if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
        if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
        return -1;
    };
    size_t written = 0;
    // An odd trailing character is ignored, and decoding stops once out is full. For example,
    // "1Fz0" writes one byte, 0x1F, then stops at the pair "z0".
    for (size_t i = 0; i + 1 < text.size() && written < capacity; i += 2) {
        const int high = digit(text[i]);
        const int low = digit(text[i + 1]);
        if (high < 0 || low < 0) break;
        out[written++] = static_cast<uint8_t>(high << 4 | low);
    }
    return written;
}

}  // namespace penvoss
