// Loading a plug-in the way the viewer does: PlugInMain, the setup step,
// the handshake callback, export and import; then init and unload. Each
// step and its answer is said on standard output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/pdfviewer/plugin_entry.h"

namespace pdfhost {

struct LoadOptions {
    uint32_t viewerVersion = kPvHandshakeV2;
    // Overrides of what the viewer puts in the setup data and hands the
    // handshake callback (a viewer that disagrees with itself).
    std::optional<uint32_t> setupDataVersion;
    std::optional<uint32_t> handshakeVersion;
};

class PluginSession {
public:
    ~PluginSession();

    // True when the plug-in is loaded (every step answered TRUE).
    bool Load(const std::string& path, const LoadOptions& options);
    bool Init();
    bool Unload();

private:
    bool Refuse(const std::string& why);
    void Close();

    void* library_ = nullptr;
    bool loaded_ = false;
    PvCallback init_ = nullptr;
    PvCallback unload_ = nullptr;
    // The handshake and life-cycle callbacks the plug-in had made: the
    // viewer's to destroy once the plug-in is gone.
    std::vector<PvCallback> lifecycle_;
};

}  // namespace pdfhost
