// JPEG output of a bitmap or a picture: quality on the usual 1-100 scale,
// rows written top row first so the picture comes out upright, and the file
// replaced only once the new one is complete.
#pragma once

#include <string>

#include "controls/formimage/logic/dib_section.h"

#include "controls/formimage/logic/control_error.h"

namespace plenvo {

// Result codes of the encoder (0 = success).
enum JpegResult : int {
    kJpegOk = 0,
    kJpegEncodeFailed = -1,
    kJpegMemoryError = -5,
    kJpegInvalidProperties = -8,
    kJpegInvalidFileName = -10,
    kJpegFileError = -23,
};

// Encodes into memory: a bitmap, or a picture straight from its pixels
// (no bitmap copy of a page is made).
int EncodeJpeg(const DibSection& dib, int quality, std::string* bytes);
int EncodeJpeg(const Picture& picture, int quality, std::string* bytes);

// Writes `file` (a Windows or local path): the JPEG is encoded straight
// into a private temporary file in the same folder, which is synced and
// renamed over the target, so a failure leaves an existing file as it was.
// A replaced file keeps its mode and its access and modification times; a
// new one gets the mode the umask leaves. False with `error` filled
// ("Failed to save to JPG <code>") on failure.
bool SaveJpegFile(const DibSection& dib, const std::string& file, int quality, ControlError* error);
bool SaveJpegFile(const Picture& picture, const std::string& file, int quality, ControlError* error);

}  // namespace plenvo
