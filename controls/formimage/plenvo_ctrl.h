// The form image control: its dispatch members and events, the start-up
// routine, the page image and markers, the trace log, the two popup menus,
// Enable/Disable and its scripting-safety answers. The pad and ink members
// go to its signature engine.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "controls/formimage/logic/control_settings.h"
#include "controls/formimage/logic/markers.h"
#include "controls/formimage/logic/menus.h"
#include "controls/formimage/logic/page_canvas.h"
#include "controls/formimage/logic/signature_engine.h"
#include "controls/formimage/logic/signature_site.h"
#include "controls/formimage/logic/trace_log.h"
#include "controls/formimage/plenvo_questions.h"
#include "platform/com/control.h"
#include "platform/com/type_library.h"
#include "platform/winapi/msgbox.h"

namespace orvo::com {
class DataPath;
}

namespace plenvo {

extern const char kPlenvoClassId[];
extern const char kPlenvoProgId[];
extern const char kPlenvoTypeLibId[];

enum PlenvoEventId : orvo::com::DispId {
    kEventMarkerChange = 1,
    kEventSignatureChange = 2,
    kEventRequestClose = 3,
};

class PlenvoCtrl : public orvo::com::Control, private MarkerHost, private SignatureOwner {
public:
    PlenvoCtrl();
    ~PlenvoCtrl() override;

    const std::string& ClassId() const override;
    // Placed on a container's site: the page canvas painted through the
    // site's canvas, the site's mouse for markers and menus.
    void OnDraw(orvo::com::Canvas& canvas, const orvo::com::Rect& bounds) override;
    void OnSetClientSite() override;
    bool OnMouse(const orvo::com::MouseEvent& event) override;

    // Safe for scripting and initialising as long as the module's two
    // process-wide flags say so.
    orvo::com::ObjectSafety* Safety() override;

    // The routines behind the members, for the window and the tests.
    void Init();
    bool WriteLog(const std::string& message, ControlError* error = nullptr) {
        return trace_.WriteLog(message, error);
    }
    void SetImage(int32_t index);
    void Disable(ControlError* error = nullptr) { SwitchEnabled(false, error); }
    void Enable(ControlError* error = nullptr) { SwitchEnabled(true, error); }

    // The asynchronous page read completed (failed reads too: `picture`
    // empty); reads under other property names are ignored.
    void OnReadComplete(const std::string& propertyName, std::optional<Picture> picture);

    // Mouse on the canvas, in twips; ignored while the canvas is disabled.
    void CanvasMouseMove(double x, double y);
    void CanvasClick();
    void CanvasDoubleClick();
    void CanvasMouseUp();

    // The popup menus (check marks refreshed) and a chosen entry.
    std::vector<MenuEntry> CanvasMenu() const;
    std::vector<MenuEntry> SignatureMenu() const;
    void ChooseMenuEntry(const MenuEntry& entry);
    // By caption path ("Shape/Square"); false when there is no such entry.
    bool ChooseMenuPath(bool signatureMenu, const std::string& path);

    const PageCanvas& Canvas() const { return canvas_; }
    const MarkerSettings& Settings() const { return settings_; }
    const TraceLog& Trace() const { return trace_; }
    // The pad, the ink surface and the signature picture, as they stand.
    const SignatureEngine& Signature() const { return *area_; }
    bool PictureVisible() const override { return pictureVisible_; }
    int32_t WidthTwips() const;
    int32_t HeightTwips() const;
    bool PictureLoading() override { return pictureLoading_; }
    const std::string& InstallPath() const override { return installPath_; }
    const std::string& WorkingFolder() const { return workingFolder_; }
    const std::string& DebugImagePrefix() const override { return debugImagePrefix_; }
    bool ControlDisabled() const override { return disabled_; }
    // Members of the type library without a handler, or handlers it lacks.
    const std::vector<std::string>& MemberProblems() const { return memberProblems_; }

    // Starts the page read of PictureFromURL; without one the container's
    // data path reads it.
    using ReadStarter = std::function<void(const std::string& url, const std::string& propertyName)>;
    void SetReadStarter(ReadStarter starter) { startRead_ = std::move(starter); }

private:
    friend struct test::SignatureAccess;

    // MarkerHost
    void MarkerChanged() override { FireEvent(kEventMarkerChange, {}); }
    void Repaint() override { InvalidateControl(); }
    void YieldToEvents() override;
    bool AskClearMarks() override;
    // SignatureOwner
    void Trace(const std::string& line) override { trace_.WriteLog(line); }
    bool Logging() const override { return trace_.enabled; }
    void RaiseSignatureChange() override { FireEvent(kEventSignatureChange, {}); }
    void RaiseRequestClose() override { FireEvent(kEventRequestClose, {}); }
    orvo::msgbox::Answer Ask(const std::string& caption, const std::string& text, orvo::msgbox::Buttons buttons,
                             orvo::msgbox::Icon icon) override;
    void SizeChanged(int32_t widthTwips, int32_t heightTwips) override;
    std::pair<int32_t, int32_t> SizeTwips() const override { return {WidthTwips(), HeightTwips()}; }
    std::string ReadModelSetting() override { return registry_.Read("WexmoorModel"); }
    void WriteModelSetting(const std::string& value) override { registry_.Write("WexmoorModel", value); }
    std::optional<std::string> PadModelDialog(const std::string& stored) override { return AskPadModel(stored); }
    bool MarksDoubleClicked() const override { return markers_.DoubleClicked(); }
    void SetMarksDoubleClicked(bool value) override { markers_.SetDoubleClicked(value); }

    void ShowSiteMenu(bool signatureMenu, orvo::com::Point at);
    void SwitchEnabled(bool enabled, ControlError* error);

    void BuildMembers();
    void BuildEvents();
    void PutPictureFromUrl(const std::string& url);
    void ReadThroughDataPath(const std::string& url);
    void ShowVersion();
    void ToggleLogging();
    void TraceQuietly(const std::string& message) { trace_.WriteLog(message); }
    void FollowCanvasSize();

    MarkerSettings settings_;
    PageCanvas canvas_;
    Markers markers_;
    TraceLog trace_;

    std::string version_;
    int16_t inkInputMode_ = 1;
    bool pscpDebug_ = false;

    std::string pictureUrl_;
    bool pictureLoading_ = false;
    std::string debugImagePrefix_;
    std::string workingFolder_;
    std::string installPath_;
    ControlSettings registry_;
    ReadStarter startRead_;
    std::unique_ptr<orvo::com::DataPath> dataPath_;
    // Only the newest page read may complete: an older one that ends later
    // would show the wrong page and end the wait too early.
    uint64_t pageRead_ = 0;
    std::vector<std::string> memberProblems_;
    std::unique_ptr<SignatureEngine> area_;
    SignatureSite signatureSite_;
    bool afterDoubleClick_ = false;
    // The page image (picture box) shown and taking the mouse, its border,
    // and Disable's mark.
    bool pictureVisible_ = true;
    bool pictureEnabled_ = true;
    bool canvasBorder_ = false;
    bool disabled_ = false;
};

// The process-wide scripting-safety flags; the module sets both when it
// starts serving objects.
std::atomic<bool>& SafeForScripting();
std::atomic<bool>& SafeForInitialising();

// An interface of the control's own type library ("_Plenvo", "__Plenvo",
// "_cRegistry"); null if the library were damaged.
const orvo::com::TypeInterface* PlenvoInterface(const std::string& name);

// The answers of `DisplayMessage`'s style number: buttons and icon.
orvo::msgbox::Buttons MessageButtons(int style);
orvo::msgbox::Icon MessageIcon(int style);

}  // namespace plenvo
