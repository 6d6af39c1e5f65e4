// The pad link and the pad's detection: whether a pad is attached, its
// model, the driver's ini file, the pad's start (`QuilletInit`) and the
// LCD layout defaults per model.
#pragma once

#include <functional>
#include <memory>
#include <string>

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

// What the pad's start tells the rest of the engine.
struct PadStartHooks {
    std::function<void()> starting;                // QuilletInit begins: no signature is present
    std::function<void(const PadLayout&)> layout;  // the model's LCD layout defaults
    std::function<void()> started;                 // the pad runs: the capture sets it up
};

class PadDetection {
public:
    explicit PadDetection(SignatureOwner& owner) : owner_(owner) {}

    // Quillet1 is made with the control; `onEvent` hears its events.
    void CreatePad(PadLink::EventHandler onEvent) { pad_.Create(std::move(onEvent)); }
    void ReleasePad() { pad_.Release(); }
    PadLink& Pad() { return pad_; }
    const PadLink& Pad() const { return pad_; }
    void SetHooks(PadStartHooks hooks) { hooks_ = std::move(hooks); }
    // The "WexmoorModel" setting: "NONE" disables the pad, a model name
    // stands for a connected pad of that model.
    void UseModelSetting(const std::string& setting) { modelSetting_ = setting; }

    // Init's part: no pad detected yet, the pad reset, its tracing.
    void Reset();
    void QuietPadLogging();

    bool QuilletGetTabletConnected();
    std::string QuilletGetTabletModel();
    void QuilletInit();
    void QuilletLoadDefaults();
    void QuilletLoad4x3Defaults();
    void QuilletLoadR582Defaults();
    void QuilletChangeDeviceInINI(const std::string& device);
    // The pad selection dialog, and the setting it writes.
    void QuilletSetWexmoorModel();

    bool PadStarted() const { return padStarted_; }
    void PadStopped() { padStarted_ = false; }

private:
    void Trace(const std::string& line) { owner_.Trace(line); }
    IniFile& DriverIni();

    SignatureOwner& owner_;
    PadLink pad_;
    PadStartHooks hooks_;
    std::string modelSetting_;
    bool padStarted_ = false;
    bool tabletDetected_ = false;
    std::string detectedModel_;
    std::string padModel_;
    std::string padIniPath_;
    std::unique_ptr<IniFile> padIni_;
};

}  // namespace plenvo
