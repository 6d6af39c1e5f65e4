// The word processor driven through its automation object
// "Word.Application" by fixed dispatch ids, on the interface generation its
// version text selects. One application object is held at a time.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/signing/logic/nimbrex_status.h"
#include "controls/signing/logic/word_generation.h"
#include "platform/com/dispatch_client.h"

namespace nimbrex {

// Dispatch ids of the word processor's objects.
namespace word {
constexpr orvo::com::DispId kVisible = 23;
constexpr orvo::com::DispId kVersion = 24;
constexpr orvo::com::DispId kDocuments = 6;
constexpr orvo::com::DispId kActiveDocument = 3;
constexpr orvo::com::DispId kWindowState = 91;
constexpr orvo::com::DispId kQuit = 1105;
constexpr orvo::com::DispId kChangeFileOpenDirectory = 357;
constexpr orvo::com::DispId kActivate = 385;
constexpr orvo::com::DispId kRun8 = 358;
constexpr orvo::com::DispId kRun = 445;
constexpr orvo::com::DispId kAttachedTemplate = 67;
// Documents.Open of each generation and how many arguments it takes.
orvo::com::DispId OpenId(WordGeneration generation);
size_t OpenArgumentCount(WordGeneration generation);
}  // namespace word

// An automation call that raised: the caller decides what it means.
struct AutomationError {
    bool raised = false;
    std::string text;  // the error's description (at most 255 characters are shown)
};

class WordDriver {
public:
    using Creator = std::function<orvo::com::HResult(std::shared_ptr<orvo::com::DispatchObject>*)>;

    // `create` makes a new "Word.Application" object (the container's
    // creation by ProgID when empty).
    WordDriver(StatusReport* status, Creator create);
    ~WordDriver();

    // StartWord: a new instance, the generation from its version text, the
    // visibility and open folder applied. `version` is set on success.
    bool Start(bool visible, const std::string& workFolder, int* version);
    // StopWord's part: quit without saving (errors ignored) and release.
    void Stop();
    // Reads Visible: TRUE when the instance answers.
    bool IsRunning(int version) const;
    // Visible put, and Activate when visible; errors ignored.
    void ApplyVisible(bool visible);

    // Tests and containers hand in their own way of creating the object.
    void SetCreator(Creator create) { create_ = std::move(create); }

    bool HasApplication() const { return app_.Exists(); }

    // The calls of an edit; each answers whether the call raised.
    AutomationError ChangeFileOpenDirectory(const std::string& folder);
    AutomationError OpenDocument(const std::string& fileName, bool readOnly);
    AutomationError Activate();
    AutomationError SetWindowState(int state);
    AutomationError AttachTemplate(const std::string& path);
    // Version 8 runs the macro without an argument.
    AutomationError Run(const std::string& macro, const std::string& argument);

private:
    AutomationError Call(const orvo::com::DispatchClient& object, orvo::com::DispId id, unsigned kind,
                         std::vector<orvo::com::Variant> args, orvo::com::Variant* result = nullptr) const;

    StatusReport* status_;
    Creator create_;
    orvo::com::DispatchClient app_;
    orvo::com::DispatchClient docs_;
    WordGeneration generation_ = WordGeneration::None;
};

}  // namespace nimbrex
