// The pad link and the pad's detection: whether a pad is attached, its
// model, the driver's ini file, the pad's start (`QuilletInit`) and the
// LCD layout defaults per model.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "controls/formimage/logic/ini_file.h"
#include "controls/formimage/logic/pad_link.h"
#include "controls/formimage/logic/signature_state.h"

namespace plenvo {

class PadDetection {
public:
    PadDetection(SignatureOwner& owner, SignatureState& state) : owner_(owner), state_(state) {}

    // Quillet1 is made with the control; `onEvent` hears its events.
    void CreatePad(PadLink::EventHandler onEvent) { pad_.Create(std::move(onEvent)); }
    void ReleasePad() { pad_.Release(); }
    PadLink& Pad() { return pad_; }
    // Runs when QuilletInit has started the pad (the capture's set-up).
    void OnStarted(std::function<void()> started) { started_ = std::move(started); }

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
    SignatureState& state_;
    PadLink pad_;
    std::function<void()> started_;
    bool padStarted_ = false;
    bool tabletDetected_ = false;
    std::string detectedModel_;
    std::string padModel_;
    std::string padIniPath_;
    std::unique_ptr<IniFile> padIni_;
};

}  // namespace plenvo
