// Finding the pad, its model, the driver's ini file, the pad's start and
// the LCD layout defaults per model.
#include "controls/formimage/logic/pad_detection.h"

#include "controls/formimage/logic/pad_model_form.h"
#include "platform/text.h"

namespace plenvo {

namespace {

const char* Word(bool value) { return value ? "True" : "False"; }

constexpr char kDefaultModel[] = "PennaroLCD1X5";
constexpr char kModel4x3[] = "PennaroLCD4X3";
constexpr char kDriverIni[] = "c:\\WINDOWS\\Quillet.ini";
}  // namespace

// The driver ini's model entry, at the path QuilletInit set.
IniFile& PadDetection::DriverIni() {
    if (!padIni_) padIni_ = std::make_unique<IniFile>();
    padIni_->path = padIniPath_;
    padIni_->section = "Tablet";
    padIni_->key = "TabletModel";
    padIni_->defaultText = kDefaultModel;
    return *padIni_;
}

void PadDetection::Reset() {
    tabletDetected_ = false;
    // A control whose pad is not installed still starts.
    Skip([&] { pad_.Call(padid::kReset); });
    Skip([&] { pad_.CallShorts(padid::kSetLogging, {1}); });
}

void PadDetection::QuietPadLogging() {
    Skip([&] { pad_.CallShorts(padid::kSetLogging, {1}); });
}

void PadDetection::QuilletSetWexmoorModel() {
    const std::string stored = owner_.ReadModelSetting();
    std::optional<std::string> model = owner_.PadModelDialog(stored);
    if (!model) return;
    owner_.WriteModelSetting(*model);
    owner_.Ask("Accept", kPadModelAccepted, orvo::msgbox::Buttons::Ok, orvo::msgbox::Icon::Information);
}

bool PadDetection::QuilletGetTabletConnected() {
    if (tabletDetected_) {
        Trace("QuilletGetTabletConnected - returning TRUE because previous connection found");
        return true;
    }
    const std::string& setting = modelSetting_;
    if (!setting.empty()) {
        if (orvo::text::EqualsNoCase(setting, "NONE")) {
            Trace("QuilletGetTabletConnected - returning FALSE do to regsitry DISABLE");
            return false;
        }
        Trace("QuilletGetTabletConnected - returning TRUE do to regsitry override");
        return true;
    }
    bool found = false;
    Skip([&] {
        pad_.PutShort(padid::kTabletState, 1);
        found = pad_.GetBool(padid::kTabletConnectQuery);
        pad_.PutShort(padid::kTabletState, 0);
    });
    if (!found) {
        Trace("  >>QuilletGetTabletConnected - TabletConnectQuery returned FALSE - trying alternate method");
        Skip([&] {
            pad_.PutBool(padid::kTabletComTest, true);
            pad_.PutShort(padid::kTabletState, 1);
            if (pad_.GetShort(padid::kTabletState) == 1) {
                found = true;
                Trace("  >>QuilletGetTabletConnected - TabletComTest returned TRUE - tablet connected!");
            }
            pad_.PutBool(padid::kTabletComTest, false);
            pad_.PutShort(padid::kTabletState, 0);
        });
    }
    tabletDetected_ = found;
    Trace(std::string("  >>QuilletGetTabletConnected - setting m_bWexmoorTabletDetected to ") + Word(found));
    if (!found) {
        Trace("  >>QuilletGetTabletConnected - TabletComTest and TabletConenctQuery returned FALSE - tablet NOT "
              "connected!");
    }
    return found;
}

std::string PadDetection::QuilletGetTabletModel() {
    const std::string& setting = modelSetting_;
    if (!setting.empty()) {
        if (orvo::text::EqualsNoCase(setting, "NONE")) {
            Trace("QuilletGetTabletModel - Tablet ASSUMED disconnected because of REGISTRY disable!");
            return "";
        }
        Trace("QuilletGetTabletModel - Tablet ASSUMED Connected because of REGISTRY! Model # = 0 Model Name = " +
              setting);
        return setting;
    }
    if (!detectedModel_.empty()) {
        Trace("QuilletGetTabletModel - returning saved model because previous connection found.  Model = " +
              detectedModel_);
        return detectedModel_;
    }
    if (!QuilletGetTabletConnected()) return "";
    Trace("  >>QuilletGetTabletModel set tabletstate = 1");
    pad_.PutShort(padid::kTabletState, 1);
    Trace("  >>QuilletGetTabletModel get tabletstate = " + std::to_string(pad_.GetShort(padid::kTabletState)));
    const auto number = static_cast<int16_t>(pad_.GetLong(padid::kModelNumber));
    Trace("  >>QuilletGetTabletModel set tabletstate = 0");
    pad_.PutShort(padid::kTabletState, 0);
    Trace("  >>QuilletGetTabletModel get tabletstate = " + std::to_string(pad_.GetShort(padid::kTabletState)));
    std::string name;
    if (number == 8) {
        name = kModel4x3;
    } else if (number == 11) {
        name = kDefaultModel;
    } else {
        Trace("  >>QuilletGetTabletModel - unsupported model number (" + std::to_string(number) +
              ") - using default");
        name = "unknown";
    }
    detectedModel_ = name;
    Trace("QuilletGetTabletModel - Tablet Connected! Model # = " + std::to_string(number) + " Model Name = " + name);
    return name;
}

void PadDetection::QuilletChangeDeviceInINI(const std::string& device) {
    if (device == "unknown") return;
    IniFile& ini = DriverIni();
    std::string value = device;
    // Before QuilletInit the path is empty: the write is refused and ignored.
    if (!padIniPath_.empty()) ini.SetValue(&value);
}

void PadDetection::QuilletInit() {
    Trace("QuilletInit");
    if (padStarted_) {
        Trace("  >>QuilletInit - aborting - already initialized!");
        return;
    }
    if (!owner_.Logging()) pad_.CallShorts(padid::kSetLogging, {1});
    tabletDetected_ = false;
    Trace("  >>QuilletInit - m_bWexmoorTabletDetected was defaulted = False");
    padIniPath_ = kDriverIni;
    if (hooks_.starting) hooks_.starting();
    std::string iniModel;
    Skip([&] { iniModel = DriverIni().Value(); });
    Trace("  >>QuilletInit - calling QuilletGetTabletConnected");
    if (QuilletGetTabletConnected()) {
        Trace("  >>QuilletInit - Tablet Connected!");
        Skip([&] { padModel_ = QuilletGetTabletModel(); });
        if (!iniModel.empty() && padModel_ == "unknown") {
            padModel_ = iniModel;
            modelSetting_ = iniModel;
        }
        Trace("  >>QuilletInit - Model = " + padModel_);
        if (padModel_ != iniModel && modelSetting_.empty()) {
            QuilletChangeDeviceInINI(padModel_);
            Trace("  >>QuilletInit - WRONG MODEL! - Model = " + padModel_);
            Skip([&] { pad_.Call(padid::kReset); });
            Skip([&] {
                Trace("  >>QuilletInit set tabletstate = 1");
                pad_.PutShort(padid::kTabletState, 1);
                Trace("  >>QuilletInit get tabletstate = " + std::to_string(pad_.GetShort(padid::kTabletState)));
            });
            Skip([&] {
                Trace("  >>QuilletInit set tabletstate = 0");
                pad_.PutShort(padid::kTabletState, 0);
                Trace("  >>QuilletInit get tabletstate = " + std::to_string(pad_.GetShort(padid::kTabletState)));
            });
        }
    }
    if (padModel_.empty()) {
        padModel_ = kDefaultModel;
        Trace("  >>QuilletInit - no model name set - using " + padModel_);
    }
    QuilletLoadDefaults();
    const bool lcd = padModel_.find("LCD") != std::string::npos;
    Skip([&] { pad_.PutShort(padid::kDisplayWindow, lcd ? 2 : 0); });
    Skip([&] { pad_.PutShort(padid::kDisplayTarget, lcd ? 6 : 2); });
    pad_.width = owner_.SizeTwips().first;
    pad_.height = owner_.SizeTwips().second;
    Skip([&] { pad_.PutBool(padid::kPadSetting, false); });
    Skip([&] { pad_.CallShorts(padid::kCapture, {3}); });
    Skip([&] {
        pad_.Call(padid::kPenWidthSize,
                  {orvo::com::Variant::I2(1), orvo::com::Variant::I4(630), orvo::com::Variant::I4(540)});
    });
    Skip([&] {
        pad_.Call(padid::kPenWidthFactor,
                  {orvo::com::Variant::R8(100.0), orvo::com::Variant::R8(0.03), orvo::com::Variant::R8(0.0)});
    });
    padStarted_ = true;
    if (hooks_.started) hooks_.started();
}

void PadDetection::QuilletLoadDefaults() {
    Trace("QuilletLoadDefaults");
    if (!QuilletGetTabletConnected()) {
        padModel_ = kDefaultModel;
        Trace("  >>QuilletLoadDefaults NO Tablet Connected (Loading 1x5 Defaults) - Model = " + padModel_);
        QuilletLoadR582Defaults();
        return;
    }
    Trace("  >>QuilletLoadDefaults Tablet Connected - Model = " + padModel_);
    if (padModel_ == kModel4x3)
        QuilletLoad4x3Defaults();
    else
        QuilletLoadR582Defaults();
}

void PadDetection::QuilletLoad4x3Defaults() {
    Trace("QuilletLoad4x3Defaults");
    if (hooks_.layout) hooks_.layout(PadLayout{50, 10, 58, 240, 128, 80, 30, 135, 5, 1, 1, 20});
}

void PadDetection::QuilletLoadR582Defaults() {
    Trace("QuilletLoadR582Defaults");
    if (hooks_.layout) hooks_.layout(PadLayout{1, 10, 64, 240, 64, 80, 30, 135, 5, 1, 0, 20});
}

}  // namespace plenvo
