// Command ids of the scanning program's menus and posted commands.
#pragma once

namespace imbrel {

constexpr int kIdInitialScan = 103;     // posted once at start-up
// The class library numbers these commands 0x8000 + n, above the 0x7FFF
// that the toolkit allows for an id; here they keep n above a base of
// their own, clear of the toolkit's ids.
constexpr int kCommandBase = 0x7000;
constexpr int kIdScan = kCommandBase + 5;          // File "Sca&n"
constexpr int kIdSelectSource = kCommandBase + 6;  // File "Se&lect source"
constexpr int kIdRotate = kCommandBase + 12;
constexpr int kIdCrop = kCommandBase + 13;
constexpr int kIdReduce = kCommandBase + 14;
constexpr int kIdEnlarge = kCommandBase + 15;
constexpr int kIdAdjust = kCommandBase + 16;
constexpr int kIdDelete = kCommandBase + 17;
constexpr int kIdFirstPage = kCommandBase + 18;
constexpr int kIdNextPage = kCommandBase + 19;
constexpr int kIdPrevPage = kCommandBase + 20;
constexpr int kIdLastPage = kCommandBase + 21;
constexpr int kIdOptions = kCommandBase + 22;
constexpr int kIdToolbar = kCommandBase + 23;
constexpr int kIdStatusBar = kCommandBase + 24;
constexpr int kIdViewPdf = kCommandBase + 25;  // the toolbar's PDF button

}  // namespace imbrel
