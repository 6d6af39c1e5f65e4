// Marker texts as a page hands them to SetMarkers, with the delimiters it
// may have set: the records are parsed, drawn on a small page and written
// back out.
#include <cstdint>
#include <string>

#include "controls/formimage/logic/markers.h"

namespace {

class Host : public plenvo::MarkerHost {
public:
    void MarkerChanged() override {}
    void Repaint() override {}
    bool PictureLoading() override { return false; }
    void YieldToEvents() override {}
    bool AskClearMarks() override { return true; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The first two bytes choose the delimiters; the rest is the marker text.
    plenvo::MarkerSettings settings;
    settings.DELIM1 = std::string(1, static_cast<char>(data[0]));
    settings.DELIM2 = std::string(1, static_cast<char>(data[1]));
    static plenvo::PageCanvas* canvas = [] {
        auto* made = new plenvo::PageCanvas;
        made->SetPicture(plenvo::Picture(64, 64));
        made->SaveCleanCopy();
        return made;
    }();
    Host host;
    plenvo::Markers markers(&settings, canvas, &host);
    markers.SetMarkers(std::string(reinterpret_cast<const char*>(data + 2), size - 2));
    markers.ClearMarkers();
    return 0;
}
