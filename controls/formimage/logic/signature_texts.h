// The signature text in its three forms: the pad picture saved as JPEG in
// Base64, the legacy pad text, and ink; showing each again (picSignature),
// clearing, and the annotation printed around a saved pad signature.
#pragma once

#include <cstdint>
#include <string>

#include "controls/formimage/logic/ink_area.h"
#include "controls/formimage/logic/page_canvas.h"
#include "controls/formimage/logic/pad_capture.h"
#include "controls/formimage/logic/pad_detection.h"
#include "controls/formimage/logic/signature_owner.h"

namespace plenvo {

class SignatureTexts {
public:
    // picSignature's place on the control, in twips.
    struct Box {
        int32_t left = 0, top = 0, width = 0, height = 0;
        bool Contains(int32_t x, int32_t y) const {
            return x >= left && x < left + width && y >= top && y < top + height;
        }
    };

    SignatureTexts(SignatureOwner& owner, PadDetection& detection, PadCapture& capture, InkArea& ink);

    void QuilletSave();  // raises ControlError
    void QuilletLoadBase64(const std::string& text);  // raises ControlError
    void SetSignature(const std::string& data);
    void ClearSignature();
    void QuilletSetAnnotation(const std::string& action, const std::string& name, const std::string& date,
                              const std::string& id);
    void SaveTempImage(const std::string& path);
    // The double-click on picSignature.
    void SignatureDblClick();
    // Init's part: no annotation, no picture shown, no image quality.
    void Reset();

    // The surface the control shows (CurrentImage): 999 the signature on
    // the ink surface, 998 on the pad, others the page.
    int32_t CurrentImage() const { return currentImage_; }
    void SetCurrentImage(int32_t image) { currentImage_ = image; }
    // A pad signature is shown and not yet cleared.
    bool SignaturePresent() const { return signaturePresent_; }
    void ForgetPadSignature() { signaturePresent_ = false; }
    // picSignature is shown.
    bool Visible() const { return shown_; }
    // GetImageQuality's answer.
    const std::string& ImageQuality() const { return imageQuality_; }

    void PlaceBox(const Box& box) { box_ = box; }
    const Box& SignatureBox() const { return box_; }
    const PageCanvas& SignaturePicture() const { return picSignature_; }

private:
    void Trace(const std::string& line) { owner_.Trace(line); }

    SignatureOwner& owner_;
    PadDetection& detection_;
    PadCapture& capture_;
    InkArea& ink_;
    PadLink& pad_;
    PageCanvas picSignature_;
    Box box_;
    std::string annotationAction_, annotationName_, annotationDate_, annotationId_;
    std::string imageQuality_;
    int32_t currentImage_ = 0;
    bool signaturePresent_ = false;
    bool shown_ = false;
};

}  // namespace plenvo
