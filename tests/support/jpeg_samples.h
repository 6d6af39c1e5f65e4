// JPEG files that readers must refuse, made by an encoder of their own
// (ImageMagick) and then changed as a crafted file is.
#pragma once

#include <string>

namespace orvo::test {

// A progressive JPEG of `width` x `height` whose last scan comes `times`
// more times before its end: each repeat costs a decoder the work of a
// whole picture. Empty when the encoder is missing.
std::string RepeatedScanJpeg(int width, int height, int times);

}  // namespace orvo::test
