// Command ids of the scanning program's menus and posted commands.
#pragma once

namespace imbrel {

constexpr int kIdInitialScan = 103;     // posted once at start-up
constexpr int kIdScan = 32773;          // File "Sca&n"
constexpr int kIdSelectSource = 32774;  // File "Se&lect source"
constexpr int kIdRotate = 32780;
constexpr int kIdCrop = 32781;
constexpr int kIdReduce = 32782;
constexpr int kIdEnlarge = 32783;
constexpr int kIdAdjust = 32784;
constexpr int kIdDelete = 32785;
constexpr int kIdFirstPage = 32786;
constexpr int kIdNextPage = 32787;
constexpr int kIdPrevPage = 32788;
constexpr int kIdLastPage = 32789;
constexpr int kIdOptions = 32790;
constexpr int kIdToolbar = 32791;
constexpr int kIdStatusBar = 32792;
constexpr int kIdViewPdf = 32793;  // the toolbar's PDF button

}  // namespace imbrel
