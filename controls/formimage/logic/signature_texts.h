// The saved signature picture (picSignature): the pad's picture with the
// annotation printed around it, made into a JPEG text in Base64 of
// bounded size, and shown again from such a text.
#pragma once

#include <cstdint>
#include <string>

#include "controls/formimage/logic/page_canvas.h"
#include "controls/formimage/logic/pad_link.h"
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

    explicit SignatureTexts(SignatureOwner& owner) : owner_(owner) {}

    // QuilletSave's picture: the pad's picture with the annotation, shown,
    // and its JPEG text in Base64 (raises ControlError).
    std::string SavePadPicture(PadLink& pad);
    // A saved picture text shown again (raises ControlError).
    void QuilletLoadBase64(const std::string& text);
    // No picture shown.
    void ClearPicture();
    void QuilletSetAnnotation(const std::string& action, const std::string& name, const std::string& date,
                              const std::string& id);
    // Init's part: no annotation, no picture shown, no image quality.
    void Reset();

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
    PageCanvas picSignature_;
    Box box_;
    std::string annotationAction_, annotationName_, annotationDate_, annotationId_;
    std::string imageQuality_;
    bool shown_ = false;
};

}  // namespace plenvo
