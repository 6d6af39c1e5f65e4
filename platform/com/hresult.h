// Result codes of the control layer: 32-bit values laid out as the
// component model's own (severity bit, facility, code), so controls, their
// containers and registration tools can keep passing the numbers the
// controls' callers expect.
#pragma once

#include <cstdint>
#include <string>

namespace orvo::com {

using HResult = int32_t;

constexpr HResult MakeResult(uint32_t value) { return static_cast<HResult>(value); }


constexpr HResult kOk = 0;
constexpr HResult kFalse = 1;
constexpr HResult kFail = MakeResult(0x80004005);
constexpr HResult kNoInterface = MakeResult(0x80004002);
constexpr HResult kPointer = MakeResult(0x80004003);
constexpr HResult kNotImplemented = MakeResult(0x80004001);
constexpr HResult kInvalidArg = MakeResult(0x80070057);
constexpr HResult kOutOfMemory = MakeResult(0x8007000E);

// Dispatch.
constexpr HResult kMemberNotFound = MakeResult(0x80020003);
constexpr HResult kParamNotFound = MakeResult(0x80020004);
constexpr HResult kTypeMismatch = MakeResult(0x80020005);
constexpr HResult kUnknownName = MakeResult(0x80020006);
constexpr HResult kException = MakeResult(0x80020009);
constexpr HResult kOverflow = MakeResult(0x8002000A);
constexpr HResult kBadIndex = MakeResult(0x8002000B);
constexpr HResult kBadParamCount = MakeResult(0x8002000E);

// Connection points.
constexpr HResult kNoConnection = MakeResult(0x80040200);

// Class objects and creation.
constexpr HResult kClassNotAvailable = MakeResult(0x80040111);
constexpr HResult kClassNotRegistered = MakeResult(0x80040154);
constexpr HResult kInvalidClassString = MakeResult(0x800401F3);
constexpr HResult kErrorInModule = MakeResult(0x800401F9);
constexpr HResult kModuleNotFound = MakeResult(0x8007007E);
// A module built against another version of this layer (an interface-
// specific code of our own).
constexpr HResult kLayerVersionMismatch = MakeResult(0x80040FA1);

// Self-registration of a server module.
constexpr HResult kSelfRegTypeLib = MakeResult(0x80040200);
constexpr HResult kSelfRegClass = MakeResult(0x80040201);

// Type libraries.
constexpr HResult kTypeLibInvalid = MakeResult(0x80029C4A);  // the library's data is damaged
constexpr HResult kRegistryAccess = MakeResult(0x8002801C);
constexpr HResult kTypeLibNotRegistered = MakeResult(0x8002801D);

inline bool Succeeded(HResult hr) { return hr >= 0; }
inline bool Failed(HResult hr) { return hr < 0; }

// "0x80020006": eight upper-case hexadecimal digits.
std::string FormatResult(HResult hr);

}  // namespace orvo::com
