// The validity marks the handler draws over a signature field: content
// streams with their bounding boxes, and what each build supplies.
#pragma once

#include "pdfplugin/sources/build_profile.h"
#include "platform/pdfviewer/types.h"

namespace penvoss {

struct AppearanceProfile {
    bool validityMarks;
    // The viewer's logo, answered for the null atom.
    bool logoForNullAtom;
};

// One row per build, in the order of Build.
inline constexpr AppearanceProfile kAppearanceProfiles[kBuildCount] = {
    {true, false},
    {true, false},
    {true, false},
    {false, true},
};

inline constexpr const AppearanceProfile& kAppearance = kAppearanceProfiles[kBuildIndex];

// Each stream names itself in its first line, keeps the graphics state
// balanced and pads with a comment to its fixed length.
// The outline of width 15 and its miter joins (limit 4) stay inside the box.
inline constexpr char kValidMark[] =
    "% DSDoubleValid\n"
    "%  \n"
    "q\n"
    "0 J 0 j 4 M []0 d\n"
    "1 g\n"
    "12 435 m 158 582 l 373 367 l 803 904 l 952 758 l 373 65 l h\n"
    "f\n"
    "0 g\n"
    "12 445 m 158 592 l 373 377 l 803 914 l 952 768 l 373 75 l h\n"
    "f\n"
    "0 0.7 0.23 rg 0 G 15 w\n"
    "12 455 m 158 602 l 373 387 l 803 924 l 952 778 l 373 85 l h\n"
    "b\n"
    "Q";
// The white outline (6 wide once scaled) stays inside the box.
inline constexpr char kUnknownMark[] =
    "% DSUnknown\n"
    "%             \n"
    "q\n"
    "0 J 0 j 4 M []0 d\n"
    "0.1 0 0 0.1 9 0 cm\n"
    "1 G 60 w\n"
    "250 670 m 250 850 380 950 450 950 c 620 950 720 850 720 710 c 720 570 600 510 520 450 c 480 420 470 390 470 310 c\n"
    "370 310 l 370 410 380 470 450 530 c 550 610 610 650 610 710 c 610 800 540 850 450 850 c 380 850 340 790 340 670 c h\n"
    "370 30 m 470 30 l 470 170 l 370 170 l h\n"
    "S\n"
    "0 g 1 G 20 w\n"
    "250 670 m 250 850 380 950 450 950 c 620 950 720 850 720 710 c 720 570 600 510 520 450 c 480 420 470 390 470 310 c\n"
    "370 310 l 370 410 380 470 450 530 c 550 610 610 650 610 710 c 610 800 540 850 450 850 c 380 850 340 790 340 670 c h\n"
    "B\n"
    "370 30 m 470 30 l 470 170 l 370 170 l h\n"
    "B\n"
    "Q";
inline constexpr char kInvalidMark[] =
    "% DSInvalid\n"
    "%                                                                                                                                               \n"
    "q\n"
    "0 J 0 j 4 M []0 d\n"
    "0.1 0 0 0.1 5 0 cm\n"
    "0.6 g\n"
    "120 160 m 200 80 l 470 350 l 740 80 l 820 160 l 550 430 l 820 700 l 740 780 l 470 510 l 200 780 l 120 700 l 390 430 l h\n"
    "f\n"
    "1 G 60 w\n"
    "100 180 m 180 100 l 450 370 l 720 100 l 800 180 l 530 450 l 800 720 l 720 800 l 450 530 l 180 800 l 100 720 l 370 450 l h\n"
    "S\n"
    "0 g 1 G 20 w\n"
    "100 180 m 180 100 l 450 370 l 720 100 l 800 180 l 530 450 l 800 720 l 720 800 l 450 530 l 180 800 l 100 720 l 370 450 l h\n"
    "B\n"
    "Q";

// The viewer's logo: a plain light-red disc, a shape of its own with no
// letter in it.
inline constexpr char kLogoMark[] =
    "% DSLogo\n"
    "q\n"
    "0 J 0 j 4 M []0 d\n"
    "1 0.75 0.75 rg\n"
    "89.5 49.5 m 89.5 71.59 71.59 89.5 49.5 89.5 c 27.41 89.5 9.5 71.59 9.5 49.5 c\n"
    "9.5 27.41 27.41 9.5 49.5 9.5 c 71.59 9.5 89.5 27.41 89.5 49.5 c h\n"
    "f\n"
    "Q";

static_assert(sizeof kValidMark - 1 == 258 && sizeof kUnknownMark - 1 == 635 && sizeof kInvalidMark - 1 == 595);

// Bounding boxes in 16.16 fixed point (left, top, right, bottom as the
// viewer's rectangle); the valid mark's right edge is exactly 63149145 / 65536.
inline constexpr PvFixedRect kValidBox{0, 0, 63149145, 1000 << 16};
inline constexpr PvFixedRect kSquareBox{0, 0, 99 << 16, 99 << 16};

}  // namespace penvoss
