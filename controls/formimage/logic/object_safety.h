// The control's answers to the scripting-safety questions: safe for
// untrusted callers through its dispatch interface and safe for untrusted
// data through the three persistence interfaces, while the process-wide
// flags say so (the module sets both when it starts serving objects).
#pragma once

#include <cstdint>
#include <string>

namespace plenvo {

constexpr uint32_t kSafeForUntrustedCaller = 1;
constexpr uint32_t kSafeForUntrustedData = 2;

constexpr int32_t kSafetyOk = 0;
constexpr int32_t kSafetyNoInterface = static_cast<int32_t>(0x80004002);  // E_NOINTERFACE
constexpr int32_t kSafetyFail = static_cast<int32_t>(0x80004005);         // E_FAIL

struct SafetyFlags {
    bool scripting = false;
    bool initialising = false;
};

// The process-wide flags.
SafetyFlags& ProcessSafetyFlags();

// `iid` in registry text form (any case), or empty for a null identifier.
int32_t GetInterfaceSafetyOptions(const SafetyFlags& flags, const std::string& iid, uint32_t* supported,
                                  uint32_t* enabled);
int32_t SetInterfaceSafetyOptions(const SafetyFlags& flags, const std::string& iid, uint32_t mask, uint32_t enabled);

}  // namespace plenvo
