// What the signature engine asks of the control that owns it: its trace,
// events, questions, size and settings, and the two things of its own the
// engine's procedures look at (whether it is disabled, whether the page
// is shown). Each piece of the engine keeps its own state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/winapi/msgbox.h"

namespace plenvo {

// Which surface the control shows.
constexpr int32_t kImageSignatureRequested = 999;
constexpr int32_t kImageSignatureOnPad = 998;

class SignatureOwner {
public:
    virtual ~SignatureOwner() = default;
    virtual void Trace(const std::string& line) = 0;
    virtual bool Logging() const = 0;
    virtual void RaiseSignatureChange() = 0;
    virtual void RaiseRequestClose() = 0;
    virtual orvo::msgbox::Answer Ask(const std::string& caption, const std::string& text,
                                     orvo::msgbox::Buttons buttons, orvo::msgbox::Icon icon) = 0;
    virtual void Repaint() = 0;
    virtual void YieldToEvents() = 0;
    // The control takes this size (twips); and its size now.
    virtual void SizeChanged(int32_t widthTwips, int32_t heightTwips) = 0;
    virtual std::pair<int32_t, int32_t> SizeTwips() const = 0;
    virtual const std::string& InstallPath() const = 0;
    virtual const std::string& DebugImagePrefix() const = 0;
    // The "WexmoorModel" setting in the registry, and its dialog.
    virtual std::string ReadModelSetting() = 0;
    virtual void WriteModelSetting(const std::string& value) = 0;
    virtual std::optional<std::string> PadModelDialog(const std::string& stored) = 0;
    // marksDoubleClicked: set by a double-click on the page or the ink surface.
    virtual bool MarksDoubleClicked() const = 0;
    virtual void SetMarksDoubleClicked(bool value) = 0;
    // Disable was called (and no Enable or Init since).
    virtual bool ControlDisabled() const = 0;
    // The page image is shown rather than the signature area.
    virtual bool PictureVisible() const = 0;
};

}  // namespace plenvo
