#include "controls/formimage/logic/picture_io.h"

#include <cstring>

#include "controls/formimage/logic/picture_readers.h"
#include "platform/paths.h"

namespace plenvo {

namespace {

bool Starts(std::string_view bytes, const char* magic) {
    const size_t n = std::strlen(magic);
    return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
}

Decoded Decode(std::string_view bytes) {
    if (Starts(bytes, "\xFF\xD8\xFF")) return DecodeJpeg(bytes);
    if (Starts(bytes, "\x89PNG\r\n\x1A\n")) return DecodePng(bytes);
    if (Starts(bytes, "BM")) return DecodeBmp(bytes);
    if (Starts(bytes, "GIF8")) return DecodeGif(bytes);
    if (Starts(bytes, "P4") || Starts(bytes, "P5") || Starts(bytes, "P6")) return DecodePnm(bytes);
    return Malformed();
}

void Report(PictureProblem found, const std::string& text, std::string* reason, PictureProblem* problem) {
    if (reason) *reason = text;
    if (problem) *problem = found;
}

}  // namespace

std::optional<Picture> LoadPictureFile(const std::string& file, std::string* reason, PictureProblem* problem) {
    std::string bytes;
    if (file.empty() || !orvo::paths::ReadFile(orvo::paths::MapWindowsPath(file), &bytes)) {
        Report(PictureProblem::NotFound, "File not found: " + file, reason, problem);
        return std::nullopt;
    }
    std::string why;
    auto picture = PictureFromBytes(bytes, &why, problem);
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

std::string BytesToText(const std::string& bytes) { return bytes.substr(0, bytes.find('\0')); }

}  // namespace plenvo
