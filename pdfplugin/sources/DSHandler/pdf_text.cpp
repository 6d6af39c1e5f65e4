/*
 * Converts PDF text strings to UTF-8, choosing a decoder from the leading bytes. An FE FF mark
 * selects UTF-16BE, an EF BB BF mark selects checked UTF-8, and anything else is mapped byte by
 * byte through PDFDocEncoding. Every decoder passes its code points through AppendUtf8, and
 * undecodable input becomes U+FFFD rather than failing.
 */
#include "pdfplugin/sources/DSHandler/pdf_text.h"

#include <cstdint>

namespace penvoss {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// PDFDocEncoding where it differs from Latin-1; 0 marks an undefined code.
constexpr char32_t kLow[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};  // 0x18..0x1F
constexpr char32_t kHigh[33] = {                                                           // 0x80..0xA0
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
    0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
    0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0,      0x20AC};

char32_t PdfDocCharacter(uint8_t byte) {
    // The table is indexed from 0x18; for example, byte 0x1A reads kLow[2].
    if (byte >= 0x18 && byte <= 0x1F) return kLow[byte - 0x18];
    // The zero entry in kHigh, at index 31 (byte 0x9F), marks an undefined code and yields U+FFFD.
    // Byte 0xA0 reads the last index, 32.
    if (byte >= 0x80 && byte <= 0xA0) return kHigh[byte - 0x80] ? kHigh[byte - 0x80] : kReplacement;
    if (byte == 0x7F || byte == 0xAD) return kReplacement;
    // All remaining bytes equal their Latin-1 code points.
    return byte;
}

void AppendUtf8(std::string& out, char32_t c) {
    // The code point's range chooses 1 to 4 bytes. For example, U+20AC is below 0x10000, so it
    // becomes E2 82 AC.
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string FromUtf16Be(const std::string& bytes) {
    std::string out;
    auto unit = [&](size_t at) {
        return static_cast<char32_t>(static_cast<uint8_t>(bytes[at]) << 8 | static_cast<uint8_t>(bytes[at + 1]));
    };
    // Starts at 2 to skip the byte-order mark that the caller already checked.
    size_t i = 2;
    for (; i + 1 < bytes.size(); i += 2) {
        const char32_t first = unit(i);
        if (first >= 0xD800 && first <= 0xDBFF && i + 3 < bytes.size()) {
            const char32_t second = unit(i + 2);
            if (second >= 0xDC00 && second <= 0xDFFF) {
                // A high and low surrogate pair combine into one code point. For example, D83D
                // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
                AppendUtf8(out, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
                i += 2;
                continue;
            }
        }
        // A lone surrogate, or a high one with no room left for a partner, becomes U+FFFD.
        AppendUtf8(out, first >= 0xD800 && first <= 0xDFFF ? kReplacement : first);
    }
    // After the loop, i is below the size only when one odd byte remains.
    if (i < bytes.size()) AppendUtf8(out, kReplacement);  // half a unit at the end
    return out;
}

// Keeps well-formed sequences and replaces every byte that is not part of one.
std::string CheckedUtf8(const std::string& bytes, size_t from) {
    std::string out;
    for (size_t i = from; i < bytes.size();) {
        const auto lead = static_cast<uint8_t>(bytes[i]);
        // The sequence length comes from the lead byte's high bits. Continuation bytes and 0xF8
        // upward give 0, which is then rejected.
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        bool ok = length > 0 && i + length <= bytes.size();
        for (int k = 1; ok && k < length; ++k) {
            const auto next = static_cast<uint8_t>(bytes[i + k]);
            ok = (next & 0xC0) == 0x80;
            c = c << 6 | (next & 0x3F);
        }
        static constexpr char32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
        // Overlong forms, values past U+10FFFF and surrogates are refused. For example, C0 80
        // decodes to 0, below kLeast[2] = 0x80, so C0 alone is replaced and decoding resumes at
        // 80, which is replaced too.
        ok = ok && c >= kLeast[length] && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
        AppendUtf8(out, ok ? c : kReplacement);
        // On failure only one byte is consumed, so the bytes that follow are examined again as the
        // start of a new sequence.
        i += ok ? static_cast<size_t>(length) : 1;
    }
    return out;
}

}  // namespace

std::string PdfTextToUtf8(const std::string& bytes) {
    if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFE && static_cast<uint8_t>(bytes[1]) == 0xFF) {
        return FromUtf16Be(bytes);
    }
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return CheckedUtf8(bytes, 3);
    std::string out;
    for (char byte : bytes) AppendUtf8(out, PdfDocCharacter(static_cast<uint8_t>(byte)));
    return out;
}

}  // namespace penvoss
