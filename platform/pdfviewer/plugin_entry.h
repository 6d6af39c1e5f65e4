// How a viewer binds a plug-in: the exported entry, the setup step and the
// handshake records.
#pragma once

#include "platform/pdfviewer/tables.h"

extern "C" {

// What the viewer knows of its own windows when it loads a plug-in.
struct PvWindowData {
    void* mainWindow;
    void* instance;
};

struct PvSetupData {
    uint32_t handshakeVersion;
    PvExtensionId extension;
    const PvCoreTable* core;
    PvCallback handshakeCallback;  // out
};

struct PvHandshakeData {
    uint32_t handshakeVersion;
    PvAtom appName;
    PvAtom extensionName;          // out
    PvCallback exportCallback;     // out
    PvCallback importCallback;     // out
    PvCallback initCallback;       // out
    PvCallback unloadCallback;     // out
};

typedef PvBool (*PvSetupProc)(uint32_t handshakeVersion, PvSetupData* data);
typedef PvBool (*PvHandshakeProc)(uint32_t handshakeVersion, PvHandshakeData* data);
typedef PvBool (*PvLifecycleProc)(void);

// The one symbol a plug-in exports.
typedef PvBool (*PvPlugInMainProc)(uint32_t viewerHandshake, uint32_t* handshake, PvSetupProc* setup,
                                   const PvWindowData* windowData);
#define PV_PLUGIN_ENTRY_NAME "PlugInMain"

}  // extern "C"
