// The two stand-in controls: the signature pad (every dispatch id its
// containers use) and the capture control that runs the capture window.
// Each call is recorded; what they answer comes from the pad script.
#pragma once

#include <map>
#include <string>

#include "platform/com/control.h"
#include "tools/padcontrol/capture_view.h"
#include "tools/padcontrol/pad_ink.h"
#include "tools/padcontrol/pad_script.h"

namespace padcontrol {

extern const char kPadClassId[];
extern const char kCaptureClassId[];

// A control whose members record each call as "NAME KIND ID ARGS -> RESULT".
class RecordingControl : public orvo::com::Control {
protected:
    explicit RecordingControl(std::string recordName) : recordName_(std::move(recordName)) {}

    using Body = std::function<orvo::com::Variant(orvo::com::Invocation&)>;
    void Method(orvo::com::DispId id, const std::string& name, std::vector<orvo::com::VarType> params,
                orvo::com::VarType result, Body body, bool byRef = false);
    // A property whose put runs `onPut` and whose get answers `onGet`.
    // A secret property (a key) is recorded by its length only.
    void Property(orvo::com::DispId id, const std::string& name, orvo::com::VarType type,
                  std::function<orvo::com::Variant()> onGet, std::function<void(const orvo::com::Variant&)> onPut,
                  bool secret = false);
    // A property kept in a plain field of this control.
    void StoredProperty(orvo::com::DispId id, const std::string& name, orvo::com::VarType type);

    PadScript script_;
    std::map<orvo::com::DispId, orvo::com::Variant> stored_;

private:
    std::string recordName_;
};

class PadControl : public RecordingControl {
public:
    PadControl();
    const std::string& ClassId() const override;

private:
    void PutSignature(const std::string& text);
    void PutKey(const std::string& key);
    std::string GetSignature() const;
    Layout CurrentLayout() const;
    int16_t Short(orvo::com::DispId id, int16_t fallback) const;

    int16_t encryptionMode_ = 0;
    std::string key_;
    bool opened_ = true;
    Strokes strokes_;
    std::string unopened_;  // a text that did not open under the key
};

// With a script the capture answers as it says; without one a person signs
// in the window `makeView` shows (a cancel when no window can be shown).
class CaptureControl : public RecordingControl {
public:
    explicit CaptureControl(CaptureViewFactory makeView = nullptr);
    const std::string& ClassId() const override;

private:
    bool CaptureByPerson();

    CaptureViewFactory makeView_;
    std::string fieldName_;
    std::optional<CaptureInput> captured_;
};

}  // namespace padcontrol
