/*
 * Creates and destroys handler engines in memory taken from the viewer's support table,
 * constructing each one with placement new. An engine owns its signature string, its image bytes
 * and its last-error text. DestroyEngine frees all three before running the destructor and
 * returning the block. The Free helpers reset both pointer and length, so calling one twice does
 * nothing the second time.
 */
#include "pdfplugin/sources/DSHandler/ds_engine.h"

#include <new>

#include "pdfplugin/sources/plugin_state.h"

namespace penvoss {

DSHandlerEngine* NewEngine() noexcept {
    const PluginState& state = State();
    // Both tables are needed: the memory comes from one, and the engine's empty error text from
    // the other.
    if (!state.support || !state.extra) return nullptr;
    void* memory = state.support->Malloc(sizeof(DSHandlerEngine));
    if (!memory) return nullptr;
    auto* engine = new (memory) DSHandlerEngine();
    engine->lastError = state.extra->TextFromString("");
    return engine;
}

void FreeSignatureString(DSHandlerEngine* engine) noexcept {
    if (engine->signatureString) State().support->Free(engine->signatureString);
    engine->signatureString = nullptr;
    engine->signatureLength = 0;
}

void FreeImage(DSHandlerEngine* engine) noexcept {
    if (engine->imageBytes) State().support->Free(engine->imageBytes);
    engine->imageBytes = nullptr;
    engine->imageLength = 0;
}

void DestroyEngine(DSHandlerEngine* engine) noexcept {
    if (!engine) return;
    const PluginState& state = State();
    FreeSignatureString(engine);
    FreeImage(engine);
    if (engine->lastError) state.extra->TextDestroy(engine->lastError);
    engine->~DSHandlerEngine();
    state.support->Free(engine);
}

}  // namespace penvoss
