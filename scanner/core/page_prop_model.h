// The values and rules of the Page Properties dialog, without the dialog.
#pragma once

#include <string>
#include <vector>

namespace imbrel {

extern const char* const kResolutionEntries[8];  // "100" ... "300"
extern const int kPageSizeAreaFactors[5];        // square inches x 10

// "%d bytes": resolution x factor x resolution / 10 x bits / 8, left to
// right in 32-bit integers (bits 1, 8, 24 for colour 0, 1, 2; else 0).
std::string SizeLabel(int resolution, int sizeIndex, int colour);

class PagePropModel {
public:
    // Initial values: command-line value when given, else the profile.
    PagePropModel(int pageCount, const std::string& documentSource, int duplexType);

    int pageNumber;
    int highestPageNumber;
    int resolution;
    int colour;      // 0, 1, 2; -1 = no button checked
    int pageSize;
    std::string source;
    bool feeder;
    bool driverUi = false;
    bool duplex = false;
    bool onePass;
    bool twoPass;

    // Index of the resolution entry beginning with the resolution's text, -1 none.
    int ResolutionEntry() const;
    // The source entry to select: the one beginning with the stored name,
    // else the first (-1 for an empty list).
    static int SourceEntry(const std::vector<std::string>& sources, const std::string& stored);

    // OK with the page-number edit's text: "" when accepted, else the
    // message to show (the dialog stays open). On acceptance writes the
    // profile values whose switch was not given.
    std::string Accept(const std::string& pageNumberText);

private:
    bool resolutionFromSwitch_, colourFromSwitch_, sizeFromSwitch_, feederFromSwitch_;
};

}  // namespace imbrel
