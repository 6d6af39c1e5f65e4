/*
 * Encodes strokes as a little-endian byte string, carries it as hexadecimal either clear or sealed
 * under a key, parses the script's stroke list, and rasterises strokes into a grey picture written
 * as PGM or BMP. StrokeBytes and ParseStrokeBytes are inverses; ClearText and SealedText wrap
 * StrokeBytes, and OpenSealed undoes SealedText by unmasking, comparing a 4-byte check and
 * parsing. Draw maps pad units to pixels as the Layout says, stamps round dots along each segment,
 * then rotates; Pgm and Bmp only serialise its Raster.
 */
#include "tools/padcontrol/pad_ink.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "platform/helpers/text.h"

namespace padcontrol {
namespace {

// Low byte first; only the low 16 bits survive, so a value of 70000 is written as 4464.
void Put16(std::string* out, int value) {
    out->push_back(static_cast<char>(value & 0xFF));
    out->push_back(static_cast<char>((value >> 8) & 0xFF));
}

// Reads two bytes little-endian as 0 to 65535; the caller must make sure at+1 lies inside bytes.
int Get16(const std::string& bytes, size_t at) {
    return static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8);
}

// One-shot SHA-256 through OpenSSL's EVP interface; size comes back as 32.
std::string Sha256(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
    return std::string(reinterpret_cast<char*>(digest), size);
}

// XORs each byte with a stream built 32 bytes at a time: block n is SHA-256 of "mask", the key and
// n in decimal, so byte 40 uses block 1 at position 8. XOR makes the function its own inverse,
// which OpenSealed relies on to unmask.
std::string Mask(const std::string& bytes, const std::string& key) {
    std::string out = bytes;
    std::string block;
    for (size_t i = 0; i < out.size(); ++i) {
        if (i % 32 == 0) block = Sha256("mask" + key + std::to_string(i / 32));
        out[i] = static_cast<char>(out[i] ^ block[i % 32]);
    }
    return out;
}

// The first 4 digest bytes over "check", the key and the unmasked bytes; a wrong key or altered
// text makes OpenSealed's comparison fail.
std::string Check(const std::string& plain, const std::string& key) {
    return Sha256("check" + key + plain).substr(0, 4);
}

}  // namespace

// Stroke and point counts go through Put16, so each is kept modulo 65536.
std::string StrokeBytes(const Strokes& strokes) {
    std::string bytes = "QS\x01";
    Put16(&bytes, static_cast<int>(strokes.size()));
    for (const Stroke& stroke : strokes) {
        Put16(&bytes, static_cast<int>(stroke.size()));
        for (const Point& point : stroke) {
            Put16(&bytes, point.x);
            Put16(&bytes, point.y);
        }
    }
    return bytes;
}

// Accepts only the exact layout: magic, count, then for each stroke a point count followed by that
// many 4-byte points, with no bytes left over. Every read is bounds-checked first, so short or
// trailing data yields nullopt rather than a partial list.
std::optional<Strokes> ParseStrokeBytes(const std::string& bytes) {
    if (bytes.size() < 5 || bytes.compare(0, 3, "QS\x01") != 0) return std::nullopt;
    size_t at = 3;
    const int count = Get16(bytes, at);
    at += 2;
    Strokes strokes;
    for (int s = 0; s < count; ++s) {
        if (at + 2 > bytes.size()) return std::nullopt;
        const int points = Get16(bytes, at);
        at += 2;
        if (at + static_cast<size_t>(points) * 4 > bytes.size()) return std::nullopt;
        Stroke stroke;
        for (int p = 0; p < points; ++p, at += 4) stroke.push_back({Get16(bytes, at), Get16(bytes, at + 2)});
        strokes.push_back(std::move(stroke));
    }
    if (at != bytes.size()) return std::nullopt;
    return strokes;
}

std::string ClearText(const Strokes& strokes) { return orvo::text::Hex(StrokeBytes(strokes)); }

// Four check bytes plus the masked bytes, two hex digits each: one stroke of two points is 3+2+2+8
// = 15 bytes, so 19 bytes sealed, 38 hex digits.
std::string SealedText(const Strokes& strokes, const std::string& key) {
    const std::string plain = StrokeBytes(strokes);
    return orvo::text::Hex(Check(plain, key) + Mask(plain, key));
}

// Fails when the text is not hex, is shorter than the 4-byte check, the check disagrees under this
// key, or the unmasked bytes do not parse.
std::optional<Strokes> OpenSealed(const std::string& text, const std::string& key) {
    const auto bytes = Unhex(text);
    if (!bytes || bytes->size() < 4) return std::nullopt;
    const std::string plain = Mask(bytes->substr(4), key);
    if (Check(plain, key) != bytes->substr(0, 4)) return std::nullopt;
    return ParseStrokeBytes(plain);
}

// Strokes split on ";" and points on whitespace; each point is x,y with x in 0..1999 and y in
// 0..599. Empty segments are dropped, so "1,2;;3,4" gives two one-point strokes, and empty text
// gives an empty list rather than nullopt.
std::optional<Strokes> ParseStrokeList(const std::string& text) {
    Strokes strokes;
    std::istringstream list(text);
    for (std::string part; std::getline(list, part, ';');) {
        std::istringstream points(part);
        Stroke stroke;
        for (std::string pair; points >> pair;) {
            const auto comma = pair.find(',');
            if (comma == std::string::npos) return std::nullopt;
            char* end = nullptr;
            const long x = std::strtol(pair.c_str(), &end, 10);
            // x must end exactly at the comma, so "1x,2" fails.
            if (end != pair.c_str() + comma) return std::nullopt;
            const long y = std::strtol(pair.c_str() + comma + 1, &end, 10);
            // y must consume the rest of the pair.
            if (*end || x < 0 || y < 0 || x >= kPadWidth || y >= kPadHeight) return std::nullopt;
            stroke.push_back({static_cast<int>(x), static_cast<int>(y)});
        }
        if (!stroke.empty()) strokes.push_back(std::move(stroke));
    }
    return strokes;
}

Raster Draw(const Strokes& strokes, const Layout& layout) {
    Raster upright;
    // A layout of zero size still yields a 1 by 1 picture.
    upright.width = std::max(layout.width, 1);
    upright.height = std::max(layout.height, 1);
    upright.gray.assign(static_cast<size_t>(upright.width) * upright.height, 255);

    // Pad units to pixels: the whole pad, or the ink's own box fitted inside the margins.
    double left = 0, top = 0, spanX = kPadWidth, spanY = kPadHeight;
    double areaX = 0, areaY = 0, areaW = upright.width, areaH = upright.height;
    // Fitted mode: the ink's bounding box replaces the whole pad; with no points minX stays above
    // maxX and the whole pad is kept.
    if (layout.justifyMode != 0) {
        int minX = kPadWidth, minY = kPadHeight, maxX = 0, maxY = 0;
        for (const Stroke& stroke : strokes) {
            for (const Point& p : stroke) {
                minX = std::min(minX, p.x), minY = std::min(minY, p.y);
                maxX = std::max(maxX, p.x), maxY = std::max(maxY, p.y);
            }
        }
        if (minX <= maxX) {
            // A box of zero width or height gets a span of 1, so the scale below never divides by
            // zero.
            left = minX, top = minY, spanX = std::max(maxX - minX, 1), spanY = std::max(maxY - minY, 1);
        }
        // Margins leave the ink at least half of each side.
        areaX = std::min<double>(layout.justifyX, upright.width / 4.0);
        areaY = std::min<double>(layout.justifyY, upright.height / 4.0);
        areaW = std::max(upright.width - 2 * areaX, 1.0);
        areaH = std::max(upright.height - 2 * areaY, 1.0);
    }
    // One scale for both axes keeps the aspect, with the slack axis centred. Continuing: ink over
    // 100..500 by 100..300 gives spans 400 and 200, scale min(0.95, 0.5) = 0.5, offsetX 10 + (380
    // - 200) / 2 = 100, offsetY 10. Unfitted at 400 by 120, scale is 0.2 and pad point (1000,300)
    // lands at (200,60).
    const double scale = std::min(areaW / spanX, areaH / spanY);
    const double offsetX = areaX + (areaW - spanX * scale) / 2;
    const double offsetY = areaY + (areaH - spanY * scale) / 2;
    // A penWidth below 1 counts as 1.
    const double radius = std::max(layout.penWidth, 1) / 2.0;

    // Blackens pixels whose centres lie within the radius; the 0.5 floor on the squared radius
    // makes a thin pen still mark the pixel under it.
    auto dot = [&](double cx, double cy) {
        const int x0 = static_cast<int>(std::floor(cx - radius)), x1 = static_cast<int>(std::ceil(cx + radius));
        const int y0 = static_cast<int>(std::floor(cy - radius)), y1 = static_cast<int>(std::ceil(cy + radius));
        for (int y = std::max(y0, 0); y <= std::min(y1, upright.height - 1); ++y) {
            for (int x = std::max(x0, 0); x <= std::min(x1, upright.width - 1); ++x) {
                const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
                if (dx * dx + dy * dy <= std::max(radius * radius, 0.5)) upright.gray[y * upright.width + x] = 0;
            }
        }
    };
    for (const Stroke& stroke : strokes) {
        for (size_t i = 0; i < stroke.size(); ++i) {
            const Point& a = stroke[i];
            // The last point pairs with itself, so it and any single-point stroke draw one dot.
            const Point& b = stroke[i + 1 < stroke.size() ? i + 1 : i];
            const double ax = offsetX + (a.x - left) * scale, ay = offsetY + (a.y - top) * scale;
            const double bx = offsetX + (b.x - left) * scale, by = offsetY + (b.y - top) * scale;
            // Two dots per pixel of segment length keep the line unbroken.
            const int steps = std::max(1, static_cast<int>(std::hypot(bx - ax, by - ay) * 2));
            for (int s = 0; s <= steps; ++s) dot(ax + (bx - ax) * s / steps, ay + (by - ay) * s / steps);
        }
    }

    // Normalised to 0..359, so -90 turns as 270; any other angle than 90, 180 or 270 passes every
    // branch below and copies the pixels unturned.
    const int turn = ((layout.rotation % 360) + 360) % 360;
    if (turn == 0) return upright;
    Raster turned;
    const bool swap = turn == 90 || turn == 270;
    turned.width = swap ? upright.height : upright.width;
    turned.height = swap ? upright.width : upright.height;
    turned.gray.assign(upright.gray.size(), 255);
    for (int y = 0; y < upright.height; ++y) {
        for (int x = 0; x < upright.width; ++x) {
            int tx = x, ty = y;
            // Clockwise: upright (x,y) goes to (height-1-y, x), so the top-left of a 4 by 2
            // picture becomes the top-right of the 2 by 4 one.
            if (turn == 90) tx = upright.height - 1 - y, ty = x;
            if (turn == 180) tx = upright.width - 1 - x, ty = upright.height - 1 - y;
            if (turn == 270) tx = y, ty = upright.width - 1 - x;
            turned.gray[ty * turned.width + tx] = upright.gray[y * upright.width + x];
        }
    }
    return turned;
}

// Header text, then the grey bytes row by row as Draw left them.
std::string Pgm(const Raster& raster) {
    std::string out = "P5\n" + std::to_string(raster.width) + " " + std::to_string(raster.height) + "\n255\n";
    out.append(reinterpret_cast<const char*>(raster.gray.data()), raster.gray.size());
    return out;
}

std::string Bmp(const Raster& raster) {
    // Rows are padded to a multiple of 4 bytes: width 5 is 15 bytes, padded to 18.
    const int rowBytes = (raster.width * 3 + 3) & ~3;
    const uint32_t dataSize = static_cast<uint32_t>(rowBytes) * raster.height;
    std::string out;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto put16 = [&](uint16_t v) { Put16(&out, v); };
    out += "BM";
    // File size: the 14-byte file header and 40-byte info header make 54, then the pixels.
    put32(54 + dataSize);
    put32(0);
    put32(54);
    put32(40);
    put32(static_cast<uint32_t>(raster.width));
    // A positive height marks the rows bottom-up, hence the loop from the last row.
    put32(static_cast<uint32_t>(raster.height));
    put16(1);
    put16(24);
    put32(0);
    put32(dataSize);
    // Horizontal and vertical resolution, in pixels per metre.
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    for (int y = raster.height - 1; y >= 0; --y) {
        // Each grey value is repeated for blue, green and red.
        for (int x = 0; x < raster.width; ++x) out.append(3, static_cast<char>(raster.gray[y * raster.width + x]));
        out.append(rowBytes - raster.width * 3, '\0');
    }
    return out;
}

}  // namespace padcontrol
