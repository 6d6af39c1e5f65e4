// The viewer's function tables. A table is found by the atom of its name and
// a version; what comes back points at one of these structs, whose first
// field is its size in bytes so that a plug-in can tell a short table from
// the one it expects. Functions only: no C++ object crosses.
#pragma once

#include <cstddef>

#include "platform/pdfviewer/types.h"

extern "C" {

typedef void (*PvProc)(void);

// Atoms, callbacks and table look-up.
struct PvCoreTable {
    uint32_t size;
    PvAtom (*AtomFromString)(const char* text);
    // The string of an atom; null for an atom the viewer never made.
    const char* (*AtomGetString)(PvAtom atom);
    // Wraps one of the plug-in's functions for the viewer.
    PvCallback (*NewCallback)(PvExtensionId extension, PvProc proc);
    void (*DestroyCallback)(PvCallback callback);
    // Null when no table of that name is offered at that version or newer.
    const void* (*FindTable)(PvAtom name, uint32_t version);
};

// Memory and table versions.
struct PvSupportTable {
    uint32_t size;
    // The version a table found by FindTable really has; kPvVersionUnknown
    // when the viewer cannot say.
    uint32_t (*TableVersion)(const void* table);
    void* (*Malloc)(size_t bytes);
    void (*Free)(void* block);
};

// Texts and cabinets (key/value containers). A cabinet takes ownership of
// the viewer memory put into it.
struct PvExtraTable {
    uint32_t size;
    PvText (*TextFromString)(const char* text);
    PvText (*TextDup)(PvText text);
    void (*TextDestroy)(PvText text);
    // Valid until the text changes or is destroyed.
    const char* (*TextGetString)(PvText text);
    void (*TextSetString)(PvText text, const char* value);
    PvBool (*TextIsEmpty)(PvText text);
    void (*CabPutString)(PvCabinet cabinet, const char* key, char* value);
    void (*CabPutBinary)(PvCabinet cabinet, const char* key, void* data, int32_t size);
    void (*CabPutInt)(PvCabinet cabinet, const char* key, int32_t value);
    int32_t (*CabGetInt)(PvCabinet cabinet, const char* key, int32_t defaultValue);
};

// Values inside the PDF file.
struct PvCosTable {
    uint32_t size;
    PvCosObj (*DictGet)(PvCosObj dict, PvAtom key);
    // The bytes of a string object and their count; null for anything else.
    const char* (*StringValue)(PvCosObj obj, int32_t* length);
};

struct PvModelTable {
    uint32_t size;
    PvCosDoc (*DocGetCosDoc)(PvDoc doc);
};

// The viewer's windows: the active view and modal state.
struct PvViewTable {
    uint32_t size;
    // Null when no document is shown.
    PvDocView (*ActiveDocView)(void);
    // Degrees (0, 90, 180, 270) of the page the view shows.
    int32_t (*ViewPageRotation)(PvDocView view);
    void (*BeginModal)(void* window);
    void (*EndModal)(void);
};

typedef struct PvAppearanceIterRec* PvAppearanceIter;

// The public-key security layer.
struct PvPubSecTable {
    uint32_t size;
    PvBool (*RegisterHandler)(PvExtensionId extension, void* record);
    // Signature appearances the layer holds, in order.
    PvAppearanceIter (*AppearancesBegin)(void* owner, PvBool all);
    // The next appearance's name, owned by the iterator; null at the end.
    const char* (*AppearancesNext)(PvAppearanceIter iter);
    void (*AppearancesEnd)(PvAppearanceIter iter);
};

// The signature layer.
struct PvDigSigTable {
    uint32_t size;
    // An image XObject in the document from a pad image (format 2).
    PvCosObj (*ImageXObject)(PvCosDoc doc, const void* bytes, int32_t length,
                             const PvFixedRect* bbox, const PvFixedRect* rect);
};

// Tables whose functions no plug-in of this system calls: only their
// presence and version matter.
struct PvOpaqueTable {
    uint32_t size;
};

}  // extern "C"
