// How the builds differ in signing: what they ask the capture control and
// which certificate they hand the viewer.
#pragma once

#include <cstddef>

#include "pdfplugin/sources/build_profile.h"

extern const unsigned char kPadSigner2048[];
extern const std::size_t kPadSigner2048Size;
extern const unsigned char kPadSigner1024[];
extern const std::size_t kPadSigner1024Size;

namespace penvoss {

struct SigningProfile {
    bool passFieldName;
    // Reason (method 5) and further text (method 8) read, "Reason" written.
    bool reasonAndTexts;
    const unsigned char* certificate;
    const std::size_t* certificateSize;
};

// One row per build, in the order of Build.
inline constexpr SigningProfile kSigningProfiles[kBuildCount] = {
    {true, true, kPadSigner2048, &kPadSigner2048Size},
    {false, false, kPadSigner1024, &kPadSigner1024Size},
    {false, false, kPadSigner1024, &kPadSigner1024Size},
    {false, false, kPadSigner1024, &kPadSigner1024Size},
};

inline constexpr const SigningProfile& kSigning = kSigningProfiles[kBuildIndex];

}  // namespace penvoss
