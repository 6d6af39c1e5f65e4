// The control's signature area: the signature pad (Quillet1) with its
// icons, the ink surface that stands in when no pad is attached, the saved
// signature picture, and the three forms of the signature text. It works
// on the state of the control that owns it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "controls/formimage/logic/ink_surface.h"
#include "controls/formimage/logic/ini_file.h"
#include "controls/formimage/logic/page_canvas.h"
#include "controls/formimage/logic/twips.h"
#include "controls/formimage/pad_link.h"

namespace plenvo {

constexpr int kTwipsPerPixelX = kTwipsPerPixel;
constexpr int kTwipsPerPixelY = kTwipsPerPixel;
// The handle the LCD background picture (picBack) is passed under; the pad
// draws the form's background of that handle itself.
constexpr int32_t kLcdBackgroundHandle = 30000;

class PlenvoCtrl;

// A picture box of the form: shown or not, where, and its tool tip.
struct IconBox {
    bool visible = false;
    int32_t left = 0, top = 0;
    int32_t width = 240, height = 240;  // twips: 16 x 16 pixels
    std::string toolTip;
};

enum class FocusTarget { None, PadIcon, Focus };

class SignatureArea {
public:
    explicit SignatureArea(PlenvoCtrl* control);
    ~SignatureArea();

    // Quillet1 and InkPicture1 are made with the control.
    void CreateChildren();

    // The pieces of the control's Init, its terminate event and SetImage.
    void InitPadReset();       // no pad detected yet; the pad reset, tracing on
    void InitPadLogging();     // the pad's tracing when the registry names no log
    void InitSignatureState(); // sizes, positions, ink collecting, annotation cleared
    void Terminate();
    // SetImage with 999: true when a pad was started.
    bool StartPadIfConnected();
    void HideForSetImage();

    // Public members.
    void QuilletSetAnnotation(const std::string& action, const std::string& name, const std::string& date,
                              const std::string& id);
    void QuilletRunSetup();
    void QuilletChangeDeviceInINI(const std::string& device);
    void QuilletSetWexmoorModel();
    void SetSignature(const std::string& text);
    void ClearSignature();
    void CreateStrokeString();   // throws PadCallError
    void LoadInkData(const std::string& text);  // throws PadCallError
    void SetInkSize(int32_t x, int32_t y);      // throws PadCallError
    void SetPenWidth(int nWidth);
    void SaveTempImage(const std::string& path);

    // Events of the child controls.
    void PadEvent(orvo::com::DispId id);
    void PenDown();
    void PadNotify();
    void IconMouseDown(int button);
    void IconDblClick();
    void AcceptIconClick();
    void CancelIconClick();
    void SignatureDblClick();

    // Enable/Disable of the control.
    void SetInkEnabled(bool enabled);
    void ShowAllIcons(bool visible);

    // State, for the window and the tests.
    PadLink& Pad() { return pad_; }
    InkSurface& Ink() { return ink_; }
    const PageCanvas& SignaturePicture() const { return picSignature_; }
    // picSignature's place on the control, in twips.
    struct Box {
        int32_t left = 0, top = 0, width = 0, height = 0;
    };
    const Box& SignatureBox() const { return signatureBox_; }
    const IconBox& PadIcon() const { return icon_; }
    const IconBox& AcceptIcon() const { return icon2_; }
    const IconBox& CancelIcon() const { return icon3_; }
    FocusTarget Focus() const { return focus_; }
    bool PadStarted() const { return padStarted_; }
    bool SignaturePresent() const { return signaturePresent_; }
    bool TabletDetected() const { return tabletDetected_; }
    bool PenWidthEntryVisible() const { return penWidthEntryVisible_; }
    const std::string& PadModel() const { return padModel_; }
    const std::string& PadIniPath() const { return padIniPath_; }
    std::pair<int16_t, int16_t> InkSize() const { return inkSize_; }
    uint32_t LcdImageWidth() const { return 240; }
    // Asks for the signature menu (the control opens it).
    bool TakeMenuRequest();

    // Pad procedures (private in the control; public here for its window).
    bool QuilletGetTabletConnected();
    std::string QuilletGetTabletModel();
    void QuilletInit();
    void QuilletLoadDefaults();
    void QuilletLoad4x3Defaults();
    void QuilletLoadR582Defaults();
    void QuilletInitControl();
    void QuilletResetControl();
    bool QuilletCaptureSignature();
    void QuilletRefreshLCD();
    void QuilletUnload();
    void QuilletSave();
    void QuilletLoadBase64(const std::string& text);

private:
    void Trace(const std::string& line);
    void Fire(orvo::com::DispId id);
    std::string PropertyLine(const std::string& prefix, bool full);
    void AddHotSpots();
    bool AskClear();
    void WaitOneSecond();
    void ShowPad(bool padShown);
    void InkHandlers();

    PlenvoCtrl& c_;
    PadLink pad_;
    InkSurface ink_;
    PageCanvas picSignature_;
    Box signatureBox_;
    IconBox icon_, icon2_, icon3_;
    FocusTarget focus_ = FocusTarget::None;
    bool padStarted_ = false;
    bool tabletDetected_ = false;
    bool signaturePresent_ = false;
    bool iconBlink_ = false;
    bool penWidthEntryVisible_ = true;
    bool menuRequested_ = false;
    std::string detectedModel_;
    std::string padModel_;
    std::string padIniPath_;
    std::unique_ptr<IniFile> padIni_;
    std::string annotationAction_, annotationName_, annotationDate_, annotationId_;
    std::pair<int16_t, int16_t> inkSize_{0, 0};
};

}  // namespace plenvo
