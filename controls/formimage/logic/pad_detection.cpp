// Finding the pad, its model, the driver's ini file, the pad's start and
// the LCD layout defaults per model.
#include "controls/formimage/logic/pad_detection.h"

#include "controls/formimage/logic/pad_model_form.h"
#include "platform/helpers/text.h"

namespace plenvo {

namespace {

const char* Word(bool value) { return value ? "True" : "False"; }

constexpr char kDefaultModel[] = "PennaroLCD1X5";
constexpr char kModel4x3[] = "PennaroLCD4X3";
constexpr char kDriverIni[] = "c:\\WINDOWS\\Quillet.ini";
}  // namespace

// The driver ini's model entry, at the path QuilletInit set.
IniFile& PadDetection::DriverIni() {
    // Created on first use and reset on every call, so its path always follows padIniPath_; its
    // default text is the default model name.
    if (!padIni_) padIni_ = std::make_unique<IniFile>();
    padIni_->path = padIniPath_;
    padIni_->section = "Tablet";
    padIni_->key = "TabletModel";
    padIni_->defaultText = kDefaultModel;
    return *padIni_;
}

// Clears the cached detection so that the next connection query probes the pad again; each pad
// call sits in its own Skip.
void PadDetection::Reset(PadLink& pad) {
    tabletDetected_ = false;
    // A control whose pad is not installed still starts.
    Skip([&] { pad.Call(padid::kReset); });
    Skip([&] { pad.CallShorts(padid::kSetLogging, {1}); });
}

void PadDetection::QuietPadLogging(PadLink& pad) {
    Skip([&] { pad.CallShorts(padid::kSetLogging, {1}); });
}

// Shows the model dialog preset to the stored model; when it returns no model, nothing is written
// or shown.
void QuilletSetWexmoorModel(SignatureOwner& owner) {
    const std::string stored = owner.ReadModelSetting();
    std::optional<std::string> model = owner.PadModelDialog(stored);
    if (!model) return;
    owner.WriteModelSetting(*model);
    owner.Ask("Accept", kPadModelAccepted, orvo::msgbox::Buttons::Ok, orvo::msgbox::Icon::Information);
}

// Decided in order: a cached detection first, then the model setting, then a probe of the pad. For
// the setting, NONE in any case means not connected, and any other text means connected without
// asking the pad.
bool PadDetection::QuilletGetTabletConnected(PadLink& pad) {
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
    // The connect query is read with the tablet state at 1, which is set back to 0 afterwards.
    Skip([&] {
        pad.PutShort(padid::kTabletState, 1);
        found = pad.GetBool(padid::kTabletConnectQuery);
        pad.PutShort(padid::kTabletState, 0);
    });
    if (!found) {
        Trace("  >>QuilletGetTabletConnected - TabletConnectQuery returned FALSE - trying alternate method");
        Skip([&] {
            pad.PutBool(padid::kTabletComTest, true);
            pad.PutShort(padid::kTabletState, 1);
            // The fallback counts the pad as connected when a written tablet state of 1 reads back
            // as 1.
            if (pad.GetShort(padid::kTabletState) == 1) {
                found = true;
                Trace("  >>QuilletGetTabletConnected - TabletComTest returned TRUE - tablet connected!");
            }
            pad.PutBool(padid::kTabletComTest, false);
            pad.PutShort(padid::kTabletState, 0);
        });
    }
    // Only a true result short-circuits later calls; a false one is stored, but the next call
    // probes again.
    tabletDetected_ = found;
    Trace(std::string("  >>QuilletGetTabletConnected - setting m_bWexmoorTabletDetected to ") + Word(found));
    if (!found) {
        Trace("  >>QuilletGetTabletConnected - TabletComTest and TabletConenctQuery returned FALSE - tablet NOT "
              "connected!");
    }
    return found;
}

// Decided in order: the model setting (NONE gives ""), then a model already read, then the
// connection (not connected gives ""), and last the pad's model number.
std::string PadDetection::QuilletGetTabletModel(PadLink& pad) {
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
    if (!QuilletGetTabletConnected(pad)) return "";
    Trace("  >>QuilletGetTabletModel set tabletstate = 1");
    pad.PutShort(padid::kTabletState, 1);
    Trace("  >>QuilletGetTabletModel get tabletstate = " + std::to_string(pad.GetShort(padid::kTabletState)));
    // The number is read with the tablet state at 1 and kept in 16 bits.
    const auto number = static_cast<int16_t>(pad.GetLong(padid::kModelNumber));
    Trace("  >>QuilletGetTabletModel set tabletstate = 0");
    pad.PutShort(padid::kTabletState, 0);
    Trace("  >>QuilletGetTabletModel get tabletstate = " + std::to_string(pad.GetShort(padid::kTabletState)));
    std::string name;
    // Number 8 maps to the 4x3 model and 11 to the default model. Any other gives "unknown", which
    // is kept like a real model so the pad is not asked again.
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
    // "unknown" is never written to the ini file.
    if (device == "unknown") return;
    IniFile& ini = DriverIni();
    std::string value = device;
    // Before QuilletInit the path is empty: the write is refused and ignored.
    if (!padIniPath_.empty()) ini.SetValue(&value);
}

// Runs once per object: a second call returns nothing and touches no pad state.
std::optional<PadLayout> PadDetection::QuilletInit(PadLink& pad, std::pair<int32_t, int32_t> sizeTwips) {
    Trace("QuilletInit");
    if (padStarted_) {
        Trace("  >>QuilletInit - aborting - already initialized!");
        return std::nullopt;
    }
    // Makes the same logging call as QuietPadLogging when the owner is not logging.
    if (!owner_.Logging()) pad.CallShorts(padid::kSetLogging, {1});
    tabletDetected_ = false;
    Trace("  >>QuilletInit - m_bWexmoorTabletDetected was defaulted = False");
    padIniPath_ = kDriverIni;
    std::string iniModel;
    // The ini model is read before detection, so it can be compared with what the pad reports.
    Skip([&] { iniModel = DriverIni().Value(); });
    Trace("  >>QuilletInit - calling QuilletGetTabletConnected");
    if (QuilletGetTabletConnected(pad)) {
        Trace("  >>QuilletInit - Tablet Connected!");
        Skip([&] { padModel_ = QuilletGetTabletModel(pad); });
        // An unknown pad with a model in the ini takes that model. Storing it as the model setting
        // makes later connection and model queries answer from it without probing.
        if (!iniModel.empty() && padModel_ == "unknown") {
            padModel_ = iniModel;
            modelSetting_ = iniModel;
        }
        Trace("  >>QuilletInit - Model = " + padModel_);
        // A detected model that differs from the ini, with no setting overriding it, is written to
        // the ini; the pad is then reset and its tablet state cycled to 1 and back to 0.
        if (padModel_ != iniModel && modelSetting_.empty()) {
            QuilletChangeDeviceInINI(padModel_);
            Trace("  >>QuilletInit - WRONG MODEL! - Model = " + padModel_);
            Skip([&] { pad.Call(padid::kReset); });
            Skip([&] {
                Trace("  >>QuilletInit set tabletstate = 1");
                pad.PutShort(padid::kTabletState, 1);
                Trace("  >>QuilletInit get tabletstate = " + std::to_string(pad.GetShort(padid::kTabletState)));
            });
            Skip([&] {
                Trace("  >>QuilletInit set tabletstate = 0");
                pad.PutShort(padid::kTabletState, 0);
                Trace("  >>QuilletInit get tabletstate = " + std::to_string(pad.GetShort(padid::kTabletState)));
            });
        }
    }
    // padModel_ is still empty here when the pad is not connected or its model could not be read.
    if (padModel_.empty()) {
        padModel_ = kDefaultModel;
        Trace("  >>QuilletInit - no model name set - using " + padModel_);
    }
    // Loaded before the display settings, which depend on padModel_ after QuilletLoadDefaults may
    // have replaced it.
    const PadLayout layout = QuilletLoadDefaults(pad);
    // A model name containing "LCD" selects display window 2 and target 6; any other selects 0 and
    // 2.
    const bool lcd = padModel_.find("LCD") != std::string::npos;
    Skip([&] { pad.PutShort(padid::kDisplayWindow, lcd ? 2 : 0); });
    Skip([&] { pad.PutShort(padid::kDisplayTarget, lcd ? 6 : 2); });
    pad.width = sizeTwips.first;
    pad.height = sizeTwips.second;
    Skip([&] { pad.PutBool(padid::kPadSetting, false); });
    Skip([&] { pad.CallShorts(padid::kCapture, {3}); });
    Skip([&] {
        pad.Call(padid::kPenWidthSize,
                  {orvo::com::Variant::I2(1), orvo::com::Variant::I4(630), orvo::com::Variant::I4(540)});
    });
    Skip([&] {
        pad.Call(padid::kPenWidthFactor,
                  {orvo::com::Variant::R8(100.0), orvo::com::Variant::R8(0.03), orvo::com::Variant::R8(0.0)});
    });
    // Marks the pad as started, so later calls return at once.
    padStarted_ = true;
    return layout;
}

PadLayout PadDetection::QuilletLoadDefaults(PadLink& pad) {
    Trace("QuilletLoadDefaults");
    // Without a connection, the model is forced to the default and the 1x5 layout is used. With
    // one, only the exact 4x3 model name gets the 4x3 layout; every other name, "unknown"
    // included, gets the R582 one.
    if (!QuilletGetTabletConnected(pad)) {
        padModel_ = kDefaultModel;
        Trace("  >>QuilletLoadDefaults NO Tablet Connected (Loading 1x5 Defaults) - Model = " + padModel_);
        return QuilletLoadR582Defaults();
    }
    Trace("  >>QuilletLoadDefaults Tablet Connected - Model = " + padModel_);
    return padModel_ == kModel4x3 ? QuilletLoad4x3Defaults() : QuilletLoadR582Defaults();
}

PadLayout PadDetection::QuilletLoad4x3Defaults() {
    Trace("QuilletLoad4x3Defaults");
    // Differs from the R582 defaults only in the first, fifth and eleventh values: 50, 128 and 1
    // against 1, 64 and 0.
    return PadLayout{50, 10, 58, 240, 128, 80, 30, 135, 5, 1, 1, 20};
}

PadLayout PadDetection::QuilletLoadR582Defaults() {
    Trace("QuilletLoadR582Defaults");
    return PadLayout{1, 10, 64, 240, 64, 80, 30, 135, 5, 1, 0, 20};
}

}  // namespace plenvo
