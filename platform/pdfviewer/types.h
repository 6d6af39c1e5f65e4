// Basic types the PDF viewer and its plug-ins share across the plug-in
// boundary. Everything here is plain C layout: the viewer and a plug-in may
// be built apart, so nothing crosses as a C++ object or an exception.
#pragma once

#include <cstdint>

extern "C" {

// Atoms: 16-bit handles of interned strings; 0xFFFF is the null atom.
typedef uint16_t PvAtom;
constexpr PvAtom kPvNullAtom = 0xFFFF;

// Booleans cross as 32-bit integers; answers may also be -1 or -2.
typedef int32_t PvBool;

// 16.16 fixed-point numbers.
typedef int32_t PvFixed;
struct PvFixedRect {
    PvFixed left;
    PvFixed top;
    PvFixed right;
    PvFixed bottom;
};

// A Cos object (a value inside a PDF file) as the viewer hands it out:
// two 32-bit words whose meaning is the viewer's. All ones is the null object.
struct PvCosObj {
    uint32_t a;
    uint32_t b;
};

// Opaque handles; the viewer defines what stands behind them.
typedef struct PvExtensionRec* PvExtensionId;
typedef struct PvCallbackRec* PvCallback;
typedef struct PvTextRec* PvText;
typedef struct PvCabinetRec* PvCabinet;
typedef struct PvDocRec* PvDoc;
typedef struct PvCosDocRec* PvCosDoc;
typedef struct PvDocViewRec* PvDocView;

// Table versions: major in the high 16 bits, minor in the low 16 bits.
constexpr uint32_t PvVersion(uint32_t major, uint32_t minor) { return (major << 16) | (minor & 0xFFFF); }
// What a table's version query answers when it cannot say.
constexpr uint32_t kPvVersionUnknown = 0xFFFFFFFFu;
// The handshake a plug-in of this generation speaks.
constexpr uint32_t kPvHandshakeV2 = 0x00020000u;

}  // extern "C"

namespace orvo::pdfviewer {

constexpr PvFixed ToFixed(int32_t value) { return static_cast<PvFixed>(static_cast<uint32_t>(value) << 16); }
constexpr int32_t FixedToInt(PvFixed value) { return value >> 16; }
inline double FixedToDouble(PvFixed value) { return static_cast<double>(value) / 65536.0; }
inline bool IsNullCos(const PvCosObj& obj) { return obj.a == 0xFFFFFFFFu && obj.b == 0xFFFFFFFFu; }
constexpr PvCosObj kNullCos{0xFFFFFFFFu, 0xFFFFFFFFu};

}  // namespace orvo::pdfviewer
