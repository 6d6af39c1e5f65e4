// DSHandlerEngine: the state of one handler engine. Engines live in the
// viewer's memory, so the viewer's memory count shows every engine alive.
#pragma once

#include <string>
#include <type_traits>

#include "pdfplugin/sources/DSHandler/handler_profile.h"
#include "platform/pdfviewer/handler_record.h"

namespace penvoss {

struct EngineTexts {
    std::string padText;
    std::string captureText;
    std::string reason;
};
struct NoEngineTexts {};

struct DSHandlerEngine {
    PvText lastError = nullptr;
    PvBool loggedIn = 0;
    int32_t userInterface = 1;
    char* signatureString = nullptr;  // viewer memory, hexadecimal characters
    int32_t signatureLength = 0;
    [[no_unique_address]] std::conditional_t<kHandler.engineTexts, EngineTexts, NoEngineTexts> texts;
    void* imageBytes = nullptr;  // viewer memory
    int32_t imageLength = 0;
    PvFixedRect imageRect{0, 0, 0, 0};
};

// Null when the viewer's memory runs out.
DSHandlerEngine* NewEngine() noexcept;
void DestroyEngine(DSHandlerEngine* engine) noexcept;

inline DSHandlerEngine* FromHandle(PvEngine engine) { return reinterpret_cast<DSHandlerEngine*>(engine); }
inline PvEngine ToHandle(DSHandlerEngine* engine) { return reinterpret_cast<PvEngine>(engine); }

// Frees the engine's signature string and clears its length.
void FreeSignatureString(DSHandlerEngine* engine) noexcept;
void FreeImage(DSHandlerEngine* engine) noexcept;

}  // namespace penvoss
