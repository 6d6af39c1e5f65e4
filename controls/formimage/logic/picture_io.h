// Pictures from image files and from image bytes in memory (JPEG, PNG,
// BMP, GIF and the other formats the toolkit's image handlers read).
#pragma once

#include <optional>
#include <string>

#include "controls/formimage/logic/picture.h"

namespace plenvo {

// A picture from the file (a Windows or local path); nullopt with a reason
// when the file cannot be read or is not an image.
std::optional<Picture> LoadPictureFile(const std::string& file, std::string* reason = nullptr);

// The bytes of a whole image file as a picture; nullopt when they are empty
// or not an image.
std::optional<Picture> PictureFromBytes(const std::string& bytes);

// The bytes read as text up to, not including, the first NUL.
std::string BytesToText(const std::string& bytes);

}  // namespace plenvo
