// How the builds' signature handlers differ.
#pragma once

#include <cstdint>

#include "pdfplugin/sources/build_profile.h"

namespace penvoss {

struct HandlerProfile {
    uint32_t recordSize;
    // The string of the handler name atom.
    const char* handlerName;
    const char* uiName;
    bool signFdf;
    // Session acquire refuses operation types above this.
    int32_t maxOperation;
    bool validityAtomCallback;
    // The engine keeps the pad text, capture text and reason.
    bool engineTexts;
};

// One row per build, in the order of Build.
inline constexpr HandlerProfile kHandlerProfiles[kBuildCount] = {
    {148, "Viewer.VezEdoz", "Wexmoor.PenvossPlus", true, 18, true, true},
    {148, "Viewer.VezEdoz", "Wexmoor.PenvossPlus", true, 18, true, false},
    {148, "Viewer.VezEdoz", "Wexmoor.PenvossPlus", true, 18, true, false},
    {144, "Wexmoor.PenvossPlus", "PenvossPlus Electronic Signature ", false, 14, false, false},
};

inline constexpr const HandlerProfile& kHandler = kHandlerProfiles[kBuildIndex];

// The display name every build answers for its handler names.
inline constexpr char kDisplayName[] = "Wexmoor.PenvossPlus";

}  // namespace penvoss
