// What the control and its signature engine share: the state that belongs
// to the control but the signature procedures read and write (the
// surface shown, the signature text, the pad layout), and the services the
// engine asks of the control that owns it. The control owns both; the
// engine's pieces reach each other only through their public members.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/msgbox.h"

namespace plenvo {

// Which surface the control shows.
constexpr int32_t kImageSignatureRequested = 999;
constexpr int32_t kImageSignatureOnPad = 998;

// The pad's LCD layout: the twelve SP properties of the control.
struct PadLayout {
    int16_t SPTOP_SIGNAREA = 0, SPTOP_CANCELACCEPT = 0, SPSIGNAREA_HEIGHT = 0, SPLCDWIDTH = 0, SPLCDHEIGHT = 0,
            SPLCD_BUTTON_WIDTH = 0, SPLCD_BUTTON_HEIGHT = 0, SPLEFT_CANCEL = 0, SPLEFT_ACCEPT = 0,
            SPCOMPRESSION_MODE = 0, SPWRITE_LCDIMAGE = 0, SPJUSTIFYMODE = 0;
};

// The visible state of the child controls.
struct Children {
    bool pictureVisible = true;
    bool pictureEnabled = true;
    bool inkVisible = false;
    bool inkEnabled = true;
    bool padVisible = false;
    bool padIconsVisible = false;
    bool signatureVisible = false;
    bool canvasBorder = false;
};

struct SignatureState {
    int32_t currentImage = 0;
    std::string strokeString;     // the public StrokeString
    int32_t currentPenWidth = 1;  // the public CurrentPenWidth
    std::string imageQuality;     // GetImageQuality's answer
    std::string padModelSetting;  // "WexmoorModel" as Init read it, or the driver ini's model
    bool controlDisabled = false;
    bool signaturePresent = false;  // a pad signature is shown and not yet cleared
    PadLayout layout;
    Children children;
};

// The control's services as the signature engine uses them.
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
};

}  // namespace plenvo
