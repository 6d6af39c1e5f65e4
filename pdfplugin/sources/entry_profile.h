// What the builds import and how they name themselves to the viewer.
#pragma once

#include <cstdint>

#include "pdfplugin/sources/build_profile.h"
#include "platform/pdfviewer/types.h"

namespace penvoss {

// Describes one table the plug-in imports from the viewer: its name and the version it asks for,
// as PvVersion builds it.
struct TableRequest {
    const char* name;
    uint32_t version;
};

// Holds a build's handshake settings: the support table version, its import list, its extension
// name and its Forms table version.
struct EntryProfile {
    // Passed to ImportTable for AcroSupport during the setup step.
    uint32_t supportRequested;
    const TableRequest* imports;
    // The number of entries in imports. Count fills it from the array's length, so the two cannot
    // disagree.
    int importCount;
    const char* extensionName;
    // The version the import callback asks for when it looks up the Forms table.
    uint32_t formsVersion;
};

inline constexpr TableRequest kImportsCurrent[] = {
    {"Core", PvVersion(5, 0)},         {"Cos", PvVersion(6, 0)},         {"PDModel", PvVersion(6, 0)},
    {"PDFEditWrite", PvVersion(6, 0)}, {"PDFEditRead", PvVersion(6, 0)}, {"PDSysFont", PvVersion(4, 0)},
    {"PagePDEContent", PvVersion(6, 0)}, {"AcroView", PvVersion(6, 0)}, {"PDSWrite", PvVersion(6, 0)},
    {"PDSRead", PvVersion(6, 0)},      {"Win", PvVersion(5, 0)},         {"ASExtra", PvVersion(6, 0)},
};
// The same list as above, plus AcroViewSweetPea.
inline constexpr TableRequest kImports2007_06[] = {
    {"Core", PvVersion(5, 0)},         {"Cos", PvVersion(6, 0)},         {"PDModel", PvVersion(6, 0)},
    {"PDFEditWrite", PvVersion(6, 0)}, {"PDFEditRead", PvVersion(6, 0)}, {"PDSysFont", PvVersion(4, 0)},
    {"PagePDEContent", PvVersion(6, 0)}, {"AcroView", PvVersion(6, 0)}, {"PDSWrite", PvVersion(6, 0)},
    {"PDSRead", PvVersion(6, 0)},      {"Win", PvVersion(5, 0)},         {"ASExtra", PvVersion(6, 0)},
    {"AcroViewSweetPea", PvVersion(5, 0)},
};
// The list above, plus PDMetadata and AcroColorHFT.
inline constexpr TableRequest kImports2007_04[] = {
    {"Core", PvVersion(5, 0)},         {"Cos", PvVersion(6, 0)},         {"PDModel", PvVersion(6, 0)},
    {"PDFEditWrite", PvVersion(6, 0)}, {"PDFEditRead", PvVersion(6, 0)}, {"PDSysFont", PvVersion(4, 0)},
    {"PagePDEContent", PvVersion(6, 0)}, {"AcroView", PvVersion(6, 0)}, {"PDSWrite", PvVersion(6, 0)},
    {"PDSRead", PvVersion(6, 0)},      {"Win", PvVersion(5, 0)},         {"ASExtra", PvVersion(6, 0)},
    {"AcroViewSweetPea", PvVersion(5, 0)}, {"PDMetadata", PvVersion(6, 0)}, {"AcroColorHFT", PvVersion(6, 0)},
};
// The same twelve tables as the first list, most of them one major version lower.
inline constexpr TableRequest kImports2004_11[] = {
    {"Core", PvVersion(4, 0)},         {"Cos", PvVersion(5, 0)},         {"PDModel", PvVersion(5, 0)},
    {"PDFEditWrite", PvVersion(5, 0)}, {"PDFEditRead", PvVersion(5, 0)}, {"PDSysFont", PvVersion(4, 0)},
    {"PagePDEContent", PvVersion(4, 0)}, {"AcroView", PvVersion(5, 0)}, {"PDSWrite", PvVersion(5, 0)},
    {"PDSRead", PvVersion(5, 0)},      {"Win", PvVersion(5, 0)},         {"ASExtra", PvVersion(5, 0)},
};

// Deduces N from the array's type at compile time; for example, 12 for the first list and 15 for
// the third.
template <int N>
constexpr int Count(const TableRequest (&)[N]) { return N; }

// One row per build, in the order of Build.
inline constexpr EntryProfile kEntryProfiles[kBuildCount] = {
    {PvVersion(8, 0), kImportsCurrent, Count(kImportsCurrent), "VIEW:PenvossPlus", 0x00010002},
    {PvVersion(6, 0), kImports2007_06, Count(kImports2007_06), "VIEW:PenvossPlus", 0x00010002},
    {PvVersion(6, 0), kImports2007_04, Count(kImports2007_04), "VIEW:PenvossPlus", 0x00010002},
    {PvVersion(5, 0), kImports2004_11, Count(kImports2004_11), "WEXMOOR:PenvossPlus", 0x00010001},
};

// Bound once to the row that kBuildIndex selects, so code reads kEntry instead of indexing the
// table.
inline constexpr const EntryProfile& kEntry = kEntryProfiles[kBuildIndex];

}  // namespace penvoss
