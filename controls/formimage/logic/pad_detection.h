// The pad's detection: whether a pad is attached, its model, the driver's
// ini file, the pad's start (`QuilletInit`) and the LCD layout defaults per
// model. It asks the pad its owner links to, handed in with each call.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "controls/formimage/logic/ini_file.h"
#include "controls/formimage/logic/pad_link.h"
#include "controls/formimage/logic/signature_owner.h"

namespace plenvo {

// The pad's LCD layout: the twelve SP properties of the control.
struct PadLayout {
    int16_t SPTOP_SIGNAREA = 0, SPTOP_CANCELACCEPT = 0, SPSIGNAREA_HEIGHT = 0, SPLCDWIDTH = 0, SPLCDHEIGHT = 0,
            SPLCD_BUTTON_WIDTH = 0, SPLCD_BUTTON_HEIGHT = 0, SPLEFT_CANCEL = 0, SPLEFT_ACCEPT = 0,
            SPCOMPRESSION_MODE = 0, SPWRITE_LCDIMAGE = 0, SPJUSTIFYMODE = 0;
};

class PadDetection {
public:
    explicit PadDetection(SignatureOwner& owner) : owner_(owner) {}

    // The "WexmoorModel" setting: "NONE" disables the pad, a model name
    // stands for a connected pad of that model.
    void UseModelSetting(const std::string& setting) { modelSetting_ = setting; }

    // Init's part: no pad detected yet, the pad reset, its tracing.
    void Reset(PadLink& pad);
    void QuietPadLogging(PadLink& pad);

    bool QuilletGetTabletConnected(PadLink& pad);
    std::string QuilletGetTabletModel(PadLink& pad);
    // The pad's start, the pad sized to `sizeTwips`: the LCD layout of its
    // model, or nothing when it had already started.
    std::optional<PadLayout> QuilletInit(PadLink& pad, std::pair<int32_t, int32_t> sizeTwips);
    // The layout defaults of the model in use.
    PadLayout QuilletLoadDefaults(PadLink& pad);
    PadLayout QuilletLoad4x3Defaults();
    PadLayout QuilletLoadR582Defaults();
    void QuilletChangeDeviceInINI(const std::string& device);

    bool PadStarted() const { return padStarted_; }
    void PadStopped() { padStarted_ = false; }

private:
    void Trace(const std::string& line) { owner_.Trace(line); }
    IniFile& DriverIni();

    SignatureOwner& owner_;
    std::string modelSetting_;
    bool padStarted_ = false;
    bool tabletDetected_ = false;
    std::string detectedModel_;
    std::string padModel_;
    std::string padIniPath_;
    std::unique_ptr<IniFile> padIni_;
};

// The pad selection dialog, and the setting it writes.
void QuilletSetWexmoorModel(SignatureOwner& owner);

}  // namespace plenvo
