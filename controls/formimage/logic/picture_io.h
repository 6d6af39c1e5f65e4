// Pictures from image files and from image bytes in memory: JPEG, PNG,
// BMP, GIF and binary PNM, told apart by their first bytes and decoded without
// the toolkit. A picture whose header promises more pixels than
// Picture::SizeAccepted allows is refused before anything is allocated.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "controls/formimage/logic/picture.h"

namespace plenvo {

// The most bytes a picture file or download may have: the largest picture
// uncompressed at four bytes a pixel, and room for its headers and tables.
inline constexpr size_t kMaxPictureBytes = static_cast<size_t>(Picture::kMaxPixels) * 4 + (size_t{1} << 20);

enum class PictureProblem {
    None,
    NotFound,     // the file cannot be read
    NotAPicture,  // not an image of a format read here, or damaged
    TooLarge,     // more pixels than a picture may have
};

// A picture from the file (a Windows or local path); nullopt with the
// problem and a reason ("File not found: ...", "Invalid picture: ...")
// when the file cannot be read or is not an image. Only a regular file is
// read, its first bytes are looked at before the rest, and no more than
// kMaxPictureBytes are read.
std::optional<Picture> LoadPictureFile(const std::string& file, std::string* reason = nullptr,
                                       PictureProblem* problem = nullptr);

// The bytes of a whole image file as a picture; nullopt when they are empty
// or not an image.
std::optional<Picture> PictureFromBytes(std::string_view bytes, std::string* reason = nullptr,
                                        PictureProblem* problem = nullptr);

// The bytes read as text up to, not including, the first NUL.
std::string BytesToText(const std::string& bytes);

}  // namespace plenvo
