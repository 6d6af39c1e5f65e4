/*
 * Turns a file path or a byte buffer into a Picture by choosing a decoder from the leading magic
 * bytes, then mapping the decoder's outcome to a PictureProblem and a reason text. LoadPictureFile
 * reads the file with a size bound and tests its head with the same DecoderFor. It then hands the
 * bytes to PictureFromBytes and appends the file name to any reason. Report is the one place that
 * fills the optional outputs.
 */
#include "controls/formimage/logic/picture_io.h"

#include <cstring>

#include "controls/formimage/logic/picture_readers.h"
#include "platform/helpers/files.h"
#include "platform/helpers/paths.h"

namespace plenvo {

namespace {

// False when the buffer is shorter than the magic, so an empty or truncated buffer matches no
// format.
bool Starts(std::string_view bytes, const char* magic) {
    const size_t n = std::strlen(magic);
    return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
}

using Decoder = Decoded (*)(std::string_view);

// The reader of the format the first bytes name; null for none read here.
Decoder DecoderFor(std::string_view bytes) {
    if (Starts(bytes, "\xFF\xD8\xFF")) return DecodeJpeg;
    if (Starts(bytes, "\x89PNG\r\n\x1A\n")) return DecodePng;
    if (Starts(bytes, "BM")) return DecodeBmp;
    if (Starts(bytes, "GIF8")) return DecodeGif;
    // Only the binary PNM kinds P4, P5 and P6 go to the PNM reader.
    if (Starts(bytes, "P4") || Starts(bytes, "P5") || Starts(bytes, "P6")) return DecodePnm;
    return nullptr;
}

// Enough of a file to know its format.
constexpr size_t kMagicBytes = 8;

// Unknown or empty bytes become Malformed, which is reported as NotAPicture.
Decoded Decode(std::string_view bytes) {
    const Decoder decoder = DecoderFor(bytes);
    return decoder ? decoder(bytes) : Malformed();
}

// Either output may be null; the problem is written on success too, as None.
void Report(PictureProblem found, const std::string& text, std::string* reason, PictureProblem* problem) {
    if (reason) *reason = text;
    if (problem) *problem = found;
}

}  // namespace

std::optional<Picture> LoadPictureFile(const std::string& file, std::string* reason, PictureProblem* problem) {
    using orvo::files::BoundedRead;
    std::string bytes;
    // An empty name counts as Missing without touching the file system. Otherwise the mapped path
    // is read up to kMaxPictureBytes, and the head callback accepts only bytes whose first eight
    // name a known format.
    const BoundedRead read =
        file.empty() ? BoundedRead::Missing
                     : orvo::files::ReadFileWithin(orvo::paths::MapWindowsPath(file), kMaxPictureBytes, &bytes,
                                                   kMagicBytes, [](std::string_view head) { return DecoderFor(head) != nullptr; });
    switch (read) {
        case BoundedRead::Ok:
            break;
        case BoundedRead::Missing:
        case BoundedRead::Failed:
            Report(PictureProblem::NotFound, "File not found: " + file, reason, problem);
            return std::nullopt;
        case BoundedRead::NotRegular:
            Report(PictureProblem::NotAPicture, "Invalid picture: not a regular file: " + file, reason, problem);
            return std::nullopt;
        case BoundedRead::Refused:
            Report(PictureProblem::NotAPicture, "Invalid picture: " + file, reason, problem);
            return std::nullopt;
        case BoundedRead::TooLarge:
            Report(PictureProblem::TooLarge,
                   "Invalid picture: more than " + std::to_string(kMaxPictureBytes) + " bytes: " + file, reason,
                   problem);
            return std::nullopt;
    }
    std::string why;
    auto picture = PictureFromBytes(bytes, &why, problem);
    // On success *reason is left untouched, while *problem has already been set to None.
    if (!picture && reason) *reason = why + ": " + file;
    return picture;
}

std::optional<Picture> PictureFromBytes(std::string_view bytes, std::string* reason, PictureProblem* problem) {
    Decoded decoded = Decode(bytes);
    switch (decoded.status) {
        case DecodeStatus::Ok:
            Report(PictureProblem::None, "", reason, problem);
            return std::move(decoded.picture);
        case DecodeStatus::TooLarge:
            // For example a 30000 x 100 header gives "30000 x 100 pixels, beyond the 20000 a side
            // and 50000000 in all...".
            Report(PictureProblem::TooLarge,
                   "Invalid picture: " + std::to_string(decoded.width) + " x " + std::to_string(decoded.height) +
                       " pixels, beyond the " + std::to_string(Picture::kMaxSide) + " a side and " +
                       std::to_string(Picture::kMaxPixels) + " in all that a picture may have",
                   reason, problem);
            return std::nullopt;
        case DecodeStatus::Malformed:
            break;
    }
    Report(PictureProblem::NotAPicture, "Invalid picture", reason, problem);
    return std::nullopt;
}

// With no NUL, find gives npos and the whole string is kept; "ab\0cd" gives "ab".
std::string BytesToText(const std::string& bytes) { return bytes.substr(0, bytes.find('\0')); }

}  // namespace plenvo
