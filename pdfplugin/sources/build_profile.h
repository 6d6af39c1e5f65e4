// Which build of the plug-in this is. The same sources make the current
// build and three older ones; each subsystem keeps the differences in one
// table indexed by this value.
#pragma once

#ifndef PENVOSS_BUILD
#define PENVOSS_BUILD 0
#endif

namespace penvoss {

enum class Build { Current = 0, B2007_06 = 1, B2007_04 = 2, B2004_11 = 3 };
constexpr int kBuildIndex = PENVOSS_BUILD;
constexpr int kBuildCount = 4;
static_assert(kBuildIndex >= 0 && kBuildIndex < kBuildCount, "unknown build");

}  // namespace penvoss
