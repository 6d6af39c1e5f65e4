/*
 * Holds the Page Properties dialog's values apart from the dialog. The constructor takes each scan
 * setting from its command-line switch when the app reports one (anything but -1), else from the
 * profile, and remembers which settings came from switches. Accept checks the page number and
 * writes back to the profile only the settings not given by a switch, so a switch never overwrites
 * the stored choice. SizeLabel estimates the byte size of an image for the chosen resolution, page
 * size and colour.
 */
#include "scanner/core/page_prop_model.h"

#include <cstdint>
#include <cstdlib>

#include "scanner/core/imbrel_app.h"
#include "scanner/core/profile.h"

namespace imbrel {

const char* const kResolutionEntries[8] = {"100", "125", "150", "175", "200", "225", "250", "300"};
const int kPageSizeAreaFactors[5] = {935, 1190, 150, 70, 70};

std::string SizeLabel(int resolution, int sizeIndex, int colour) {
    // An unknown page size or colour gives a factor or bit count of 0, and so a label of "0
    // bytes".
    int factor = sizeIndex >= 0 && sizeIndex < 5 ? kPageSizeAreaFactors[sizeIndex] : 0;
    int bits = colour == 0 ? 1 : colour == 1 ? 8 : colour == 2 ? 24 : 0;
    // 32-bit arithmetic as the dialog always did it (wrapping, not UB).
    uint32_t bytes = static_cast<uint32_t>(resolution) * static_cast<uint32_t>(factor);
    // Example: 100 dpi, size 0, colour 2: 100 x 935 x 100 = 9,350,000, / 10 = 935,000, x 24 =
    // 22,440,000, / 8 gives "2805000 bytes".
    bytes *= static_cast<uint32_t>(resolution);
    bytes = static_cast<uint32_t>(static_cast<int32_t>(bytes) / 10);
    bytes *= static_cast<uint32_t>(bits);
    int32_t result = static_cast<int32_t>(bytes) / 8;
    return Format("%d bytes", result);
}

// pageNumber and highestPageNumber start one past the existing pages, so the new page goes after
// the last one unless the user changes it.
PagePropModel::PagePropModel(int pageCount, const std::string& documentSource, int duplexType)
    : pageNumber(pageCount + 1),
      highestPageNumber(pageCount + 1),
      source(documentSource),
      onePass(duplexType == 1),
      twoPass(duplexType == 2) {
    CImbrelApp& app = TheApp();
    int dpi = app.GetDPI(), colourSwitch = app.GetColor(), size = app.GetSize(), adf = app.GetADF();
    resolutionFromSwitch_ = dpi != -1;
    colourFromSwitch_ = colourSwitch != -1;
    sizeFromSwitch_ = size != -1;
    feederFromSwitch_ = adf != -1;
    resolution = dpi != -1 ? dpi : GetProfileInt("Scan Properties", "Resolution", 100);
    colour = colourSwitch != -1 ? colourSwitch : GetProfileInt("Scan Properties", "Color", 0);
    pageSize = size != -1 ? size : GetProfileInt("Scan Properties", "Size", 0);
    feeder = (adf != -1 ? adf : GetProfileInt("Scan Properties", "EnableADF", 0)) != 0;
}

int PagePropModel::ResolutionEntry() const {
    // The match is on a prefix of the text: resolution 12 selects "125" at index 1.
    std::string text = std::to_string(resolution);
    for (int i = 0; i < 8; ++i)
        if (std::string(kResolutionEntries[i]).rfind(text, 0) == 0) return i;
    return -1;
}

int PagePropModel::SourceEntry(const std::vector<std::string>& sources, const std::string& stored) {
    if (sources.empty()) return -1;
    if (!stored.empty())
        for (size_t i = 0; i < sources.size(); ++i)
            if (sources[i].rfind(stored, 0) == 0) return static_cast<int>(i);
    return 0;
}

std::string PagePropModel::Accept(const std::string& pageNumberText) {
    WriteTrace("CPagePropDlg::OnOK");
    // atoi gives 0 for text that is not a number, which the range check below rejects.
    int number = std::atoi(pageNumberText.c_str());
    if (number < 1 || number > highestPageNumber)
        return Format("Please enter a page number from 1 to %d", highestPageNumber);
    // The dialog's own range for the page number.
    if (number > 300) return "Please enter an integer between 1 and 300.";
    pageNumber = number;
    if (!resolutionFromSwitch_) WriteProfileInt("Scan Properties", "Resolution", resolution);
    if (!colourFromSwitch_) WriteProfileInt("Scan Properties", "Color", colour);
    if (!sizeFromSwitch_) WriteProfileInt("Scan Properties", "Size", pageSize);
    if (!feederFromSwitch_) WriteProfileInt("Scan Properties", "EnableADF", feeder ? 1 : 0);
    return std::string();
}

}  // namespace imbrel
