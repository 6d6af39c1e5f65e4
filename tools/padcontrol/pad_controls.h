// The two stand-in controls: the signature pad (every dispatch id its
// containers use) and the capture control that runs the capture window.
// Each call is recorded; what they answer comes from the pad script.
#pragma once

#include <map>
#include <span>
#include <string>

#include "platform/com/control.h"
#include "platform/com/pad_ids.h"
#include "tools/padcontrol/capture_view.h"
#include "tools/padcontrol/pad_ink.h"
#include "tools/padcontrol/pad_script.h"
#include "tools/padcontrol/pad_surface.h"

namespace padcontrol {

// A control whose members record each call as "NAME KIND ID ARGS -> RESULT".
// Each member is declared under its id's name in `names`.
class RecordingControl : public orvo::com::Control {
protected:
    RecordingControl(std::string recordName, std::span<const orvo::pad::MemberName> names)
        : recordName_(std::move(recordName)), names_(names) {}

    using Body = std::function<orvo::com::Variant(orvo::com::Invocation&)>;
    void Method(orvo::com::DispId id, std::vector<orvo::com::VarType> params, orvo::com::VarType result, Body body,
                bool byRef = false);
    // A property whose put runs `onPut` and whose get answers `onGet`.
    // A secret property (a key) is recorded by its length only.
    void Property(orvo::com::DispId id, orvo::com::VarType type, std::function<orvo::com::Variant()> onGet,
                  std::function<void(const orvo::com::Variant&)> onPut, bool secret = false);
    // A property kept in a plain field of this control.
    void StoredProperty(orvo::com::DispId id, orvo::com::VarType type);

    PadScript script_;
    std::map<orvo::com::DispId, orvo::com::Variant> stored_;

private:
    std::string NameOf(orvo::com::DispId id) const;

    std::string recordName_;
    std::span<const orvo::pad::MemberName> names_;
};

// Without a script the pad shows its surface (from `makeSurface`) and
// raises its first event every 500 ms; with one it shows nothing.
class PadControl : public RecordingControl, private PadInput {
public:
    explicit PadControl(PadSurfaceFactory makeSurface = nullptr);
    ~PadControl() override;
    const std::string& ClassId() const override;
    // Placed in a container (or drawn by the control that hosts it): white
    // paper, the signing line while capturing, and the ink fitted to `bounds`.
    void OnDraw(orvo::com::Canvas& canvas, const orvo::com::Rect& bounds) override;

    // Input of the person or the script. A touch at an LCD point (hot
    // spots are tested against it) raises pen-down; a stroke (pad units)
    // is kept only while capturing and raises pen-down too.
    void Touch(int x, int y) override;
    void AddStroke(const Stroke& stroke);
    void AddLcdStroke(const Stroke& stroke) override;
    void Notify();
    bool Capturing() const override { return tabletState_ == 1; }
    const std::map<int, HotSpot>& HotSpots() const override { return hotSpots_; }
    SigWindow SignatureWindow() const override { return sigWindow_; }
    Strokes LcdInk() const override;
    bool LcdBackground() const override { return lcdBackground_; }
    const Strokes& Ink() const { return strokes_; }

private:
    void PutTabletState(int16_t state);
    bool Present() const;
    void ScheduleScriptedEvents();
    void RunScriptedEvent(const std::string& event);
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

    int16_t tabletState_ = 0;
    int refusalsLeft_ = 0;
    std::map<int, HotSpot> hotSpots_;
    std::optional<Point> lastTouch_;
    std::vector<uint32_t> timers_;
    SigWindow sigWindow_;
    bool lcdBackground_ = false;  // the host's background picture is on the LCD
    std::unique_ptr<PadSurface> surface_;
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
