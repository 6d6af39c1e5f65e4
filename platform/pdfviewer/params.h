// Parameter records the security layer passes to a handler's signature
// callbacks. Fields keep the layer's order; where the layer's 4-byte offset
// of a field matters it is given beside it. Unnamed fields are the layer's.
#pragma once

#include "platform/pdfviewer/types.h"

extern "C" {

// The signature being made: its field, appearance size and own cabinet.
struct PvSigRecord {
    uint32_t size;             // 0
    int32_t reserved4;         // 4
    int32_t reserved8;         // 8
    PvCosObj field;            // 12, 16: the signature field's dictionary, or null
    int32_t reserved20;        // 20
    int32_t reserved24;        // 24
    PvFixed width;             // 28: appearance width
    PvFixed height;            // 32: appearance height
    PvCabinet cabinet;         // 36
};

// Signature properties (record offset 60).
struct PvSigPropParams {
    uint32_t size;             // 0
    PvDoc doc;                 // 4
    int32_t reserved8;         // 8
    int32_t reserved12;        // 12
    int32_t reserved16;        // 16
    int32_t reserved20;        // 20
    int32_t resultCode;        // 24: 0 cancelled or failed, 1 sign, 2 sign and save as
    int32_t flags;             // 28: set to 0 by the handler
    PvCabinet certificates;    // 32: the signer's certificates by "0", "1", ...
    PvCabinet properties;      // 36: signature properties
    int32_t reserved40;        // 40
    int32_t reserved44;        // 44
    PvSigRecord* signature;    // 48
};

// Signature value (record offset 68).
struct PvSigValueParams {
    uint32_t size;             // 0
    int32_t signatureMethod;   // 4: 1 = PKCS#1
    int32_t digestMethod;      // 8: 2 = SHA-1
    const uint8_t* digest;     // 12: 20 bytes
    int32_t reserved16;        // 16
    int32_t stage;             // 20: 1 = produce the value
    void* value;               // 24: out, the viewer's memory
    int32_t valueSize;         // 28: out
};

// Validate (record offset 76).
struct PvValidateParams {
    uint32_t size;             // 0
    int32_t signatureMethod;   // 4
    int32_t digestMethod;      // 8
    const uint8_t* digest;     // 12: 20 bytes of the document as it is now
    const uint8_t* value;      // 16: the stored value
    int32_t valueSize;         // 20
    int32_t reserved24;        // 24
    int32_t reserved28;        // 28
    int32_t reserved32;        // 32
    PvCabinet result;          // 36
};

// Image XObject (record offset 100).
struct PvImageParams {
    uint32_t size;             // 0
    int32_t reserved4;         // 4
    PvDoc doc;                 // 8
};

// Values of the signature and digest methods.
enum : int32_t {
    kPvSigMethodPkcs1 = 1,
    kPvDigestSha1 = 2,
    kPvStageProduceValue = 1,
};

}  // extern "C"
