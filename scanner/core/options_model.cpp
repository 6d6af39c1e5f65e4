/*
 * Maps a zoom to its list entry and applies a chosen entry as the document's default zoom.
 */
#include "scanner/core/options_model.h"

#include "scanner/core/imbrel_doc.h"
#include "scanner/core/profile.h"

namespace imbrel {

int ZoomEntryIndex(int zoom) {
    for (int i = 0; i < 10; ++i)
        if (kZoomEntries[i] == zoom) return i;
    return -1;
}

void ApplyOptions(CImbrelDoc& doc, int selectedEntry) {
    if (selectedEntry < 0 || selectedEntry >= 10) return;
    doc.defaultZoom = kZoomEntries[selectedEntry];
    // Also stored in the profile, from which the document's constructor reads its defaults.
    WriteProfileInt("Settings", "Default Zoom", doc.defaultZoom);
}

}  // namespace imbrel
