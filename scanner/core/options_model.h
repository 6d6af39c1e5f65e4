// The Options dialog's list: the display scale loaded pages start with.
#pragma once

namespace imbrel {

constexpr int kZoomEntries[10] = {20, 40, 60, 80, 100, 120, 140, 160, 180, 200};

// The list entry whose number equals the zoom, -1 when none does.
int ZoomEntryIndex(int zoom);

class CImbrelDoc;
// OK with the selected entry (-1 = none): the entry's number becomes the
// document's default zoom and the profile's "Default Zoom". With no entry
// selected (a stored zoom outside the list) nothing changes.
void ApplyOptions(CImbrelDoc& doc, int selectedEntry);

}  // namespace imbrel
