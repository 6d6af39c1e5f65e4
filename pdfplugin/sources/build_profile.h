// Which build of the plug-in this is. The same sources make the current
// build and three older ones; each subsystem keeps the differences in one
// table indexed by this value: 0 the current build, then the older ones
// in the order pdfplugin/CMakeLists.txt names them.
#pragma once

#ifndef PENVOSS_BUILD
#define PENVOSS_BUILD 0
#endif

namespace penvoss {

constexpr int kBuildIndex = PENVOSS_BUILD;
constexpr int kBuildCount = 4;
static_assert(kBuildIndex >= 0 && kBuildIndex < kBuildCount, "unknown build");

}  // namespace penvoss
