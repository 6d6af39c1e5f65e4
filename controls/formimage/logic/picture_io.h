// Pictures from image files and from image bytes in memory (JPEG, PNG and
// BMP: formats whose headers tell the size before decoding, with decoders
// that stand damaged data).
#pragma once

#include <optional>
#include <string>

#include "controls/formimage/logic/picture.h"

namespace plenvo {

// The most pixels a picture may promise (a letter page at 400 dots per inch
// fits); a header that promises more is refused before the decoder
// allocates anything.
constexpr long long kMaxPicturePixels = 16LL * 1024 * 1024;

// A picture from the file (a Windows or local path); nullopt with a reason
// when the file cannot be read or is not an image.
std::optional<Picture> LoadPictureFile(const std::string& file, std::string* reason = nullptr);

// The bytes of a whole image file (JPEG, PNG or BMP, told by its header) as
// a picture; nullopt when they are empty, another format, or promise more
// than kMaxPicturePixels.
std::optional<Picture> PictureFromBytes(const std::string& bytes);

// The bytes read as text up to, not including, the first NUL.
std::string BytesToText(const std::string& bytes);

}  // namespace plenvo
