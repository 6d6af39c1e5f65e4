// Pages for the output tests: JPEG files made with ImageMagick, shown pages
// built in memory.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scanner/output/page_source.h"
#include "support/test_env.h"

namespace imbrel::test {

// A gray JPEG of that size (gray level 0-255).
inline std::string MakeJpeg(const std::string& folder, int width, int height, int gray = 128) {
    const std::string path = folder + "/" + std::to_string(width) + "x" + std::to_string(height) + "-" +
                             std::to_string(gray) + ".jpg";
    const std::string color = "gray(" + std::to_string(gray * 100 / 255) + "%)";
    EXPECT_EQ(orvo::test::RunProgram({"convert", "-size", std::to_string(width) + "x" + std::to_string(height),
                                      "xc:" + color, path}),
              0);
    return path;
}

inline ShownPage SolidPage(int width, int height, uint32_t rgb, int scale = 100) {
    ShownPage page;
    page.width = width;
    page.height = height;
    page.pixels.assign(static_cast<size_t>(width) * height, rgb);
    page.scale = scale;
    return page;
}

// Pages from prepared files: each index copies its file ("" = the page
// cannot be written); shown pages from a list.
class FileSource : public PageSource {
public:
    std::vector<std::string> jpegs;
    std::vector<ShownPage> shown;
    std::vector<std::string> written;  // paths asked for, in order

    int PageCount() override { return static_cast<int>(std::max(jpegs.size(), shown.size())); }
    bool WritePageJpeg(int index, const std::string& path) override {
        written.push_back(path);
        if (jpegs[index].empty()) return false;
        orvo::test::WriteFile(path, orvo::test::ReadFile(jpegs[index]));
        return true;
    }
    bool GetShownPage(int index, ShownPage* page) override {
        if (index >= static_cast<int>(shown.size())) return false;
        *page = shown[index];
        return true;
    }
};

}  // namespace imbrel::test
