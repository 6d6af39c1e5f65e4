/*
 * Builds a repeated-scan JPEG. ImageMagick's convert writes a progressive file, and copies of its
 * last scan are then spliced in before the end marker.
 */
#include "support/jpeg_samples.h"

#include "support/test_env.h"

namespace orvo::test {

std::string RepeatedScanJpeg(int width, int height, int times) {
    const std::string folder = MakeTempFolder("jpeg");
    const std::string made = folder + "/progressive.jpg";
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (RunProgram({"convert", "-size", size, "gradient:navy-orange", "-interlace", "JPEG", made}) != 0) return "";
    const std::string jpeg = ReadFile(made);
    // In JPEG, FF DA starts a scan and FF D9 ends the image; the last of each is taken.
    const size_t lastScan = jpeg.rfind("\xFF\xDA");
    const size_t end = jpeg.rfind("\xFF\xD9");
    if (lastScan == std::string::npos || end == std::string::npos || lastScan > end) return "";
    std::string repeated = jpeg.substr(0, end);
    for (int i = 0; i < times; ++i) repeated.append(jpeg, lastScan, end - lastScan);
    return repeated + "\xFF\xD9";
}

}  // namespace orvo::test
