/*
 * Turns bytes into standard Base64 text, optionally wrapped into lines, and turns such text back
 * into bytes. Encode packs each three input bytes into a 24-bit value and emits four alphabet
 * characters, padding a short final group with "="; Decode feeds six bits per character into an
 * accumulator and emits a byte whenever eight are ready.
 */
#include "platform/helpers/base64.h"

#include <climits>

namespace orvo::base64 {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int ValueOf(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    // "=" and every character outside the alphabet map to -1, which Decode takes as the end of the
    // data.
    return -1;
}

bool IsSpace(char c) { return c == '\n' || c == '\r' || c == ' ' || c == '\t'; }

}  // namespace

std::string Encode(std::string_view bytes, size_t lineWidth) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4 + (lineWidth ? bytes.size() / lineWidth + 1 : 0));
    size_t column = 0;
    auto put = [&](char c) {
        // The break goes before a character, never after one, so no line break ends the text: with
        // lineWidth 4, eight characters give "ABCD\nEFGH".
        if (lineWidth && column == lineWidth) {
            out += '\n';
            column = 0;
        }
        out += c;
        ++column;
    };
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        put(kAlphabet[v >> 18 & 63]);
        put(kAlphabet[v >> 12 & 63]);
        put(kAlphabet[v >> 6 & 63]);
        put(kAlphabet[v & 63]);
    }
    // With one byte left, 'M' (0x4D) gives v = 0x4D0000, indices 19 and 16, and so "TQ==".
    const size_t rest = bytes.size() - i;
    if (rest > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        put(kAlphabet[v >> 18 & 63]);
        put(kAlphabet[v >> 12 & 63]);
        put(rest == 2 ? kAlphabet[v >> 6 & 63] : '=');
        put('=');
    }
    return out;
}

int Decode(std::string_view text, std::string* bytes) {
    std::string out;
    // Longer input is refused so the decoded count, always smaller than the input, fits the int
    // that is returned.
    if (text.size() > static_cast<size_t>(INT_MAX)) {
        if (bytes) bytes->clear();
        return 0;
    }
    out.reserve(text.size() / 4 * 3 + 3);
    unsigned accumulator = 0;
    int bits = 0;
    for (char c : text) {
        if (IsSpace(c)) continue;
        const int value = ValueOf(static_cast<unsigned char>(c));
        if (value < 0) break;  // "=" or a foreign character ends the data
        accumulator = (accumulator << 6 | static_cast<unsigned>(value)) & 0xFFFFFF;
        bits += 6;
        // Six bits come in per character and eight go out per byte: "TQ" gives 19 then 16, an
        // accumulator of 1232 holding 12 bits, and the byte 1232 >> 4 = 77 ('M'); the four bits
        // left over are dropped.
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>(accumulator >> bits & 0xFF);
        }
    }
    const int count = static_cast<int>(out.size());
    if (bytes) *bytes = std::move(out);
    return count;
}

}  // namespace orvo::base64
