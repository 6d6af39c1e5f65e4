// The signature text in its three forms: the pad picture saved as JPEG in
// Base64, the legacy pad text, and ink; showing each again, and clearing.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "controls/formimage/logic/signature_texts.h"

#include "controls/formimage/logic/b64_class.h"
#include "controls/formimage/logic/dib_section.h"
#include "controls/formimage/logic/jpeg_writer.h"
#include "controls/formimage/logic/picture_io.h"
#include "controls/formimage/logic/temp_services.h"
#include "platform/paths.h"

namespace plenvo {

namespace {

constexpr char kPadPicturePrefix[] = "Base64Signature:";
constexpr char kLegacyPrefix[] = "WEXMOOR";
constexpr size_t kMaxSignatureText = 8000;

const char* Word(bool value) { return value ? "True" : "False"; }

std::string Local(const std::string& path) { return orvo::paths::MapWindowsPath(path); }

// Signature images are the user's alone: an existing file is narrowed and
// a new one created empty with that mode, which the writers keep.
void MakePrivate(const std::string& path) {
    const std::string local = Local(path);
    const int fd = ::open(local.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
}

bool IsBlank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

const char kClearQuestion[] = "Are you sure you wish to clear the signature?";

}  // namespace

SignatureTexts::SignatureTexts(SignatureOwner& owner, PadDetection& detection, PadCapture& capture, InkArea& ink)
    : owner_(owner), detection_(detection), capture_(capture), ink_(ink), pad_(detection.Pad()) {}

void SignatureTexts::Reset() {
    shown_ = false;
    imageQuality_.clear();
    annotationAction_.clear();
    annotationName_.clear();
    annotationDate_.clear();
    annotationId_.clear();
}

void SignatureTexts::QuilletSetAnnotation(const std::string& action, const std::string& name,
                                          const std::string& date, const std::string& id) {
    annotationAction_ = action;
    annotationName_ = name;
    annotationDate_ = date;
    annotationId_ = id;
}

void SignatureTexts::SaveTempImage(const std::string& path) {
    Skip([&] { pad_.Call(padid::kWriteImageFile, {orvo::com::Variant::BStr(path)}); });
}

void SignatureTexts::SignatureDblClick() {
    if (owner_.ControlDisabled()) return;
    if (owner_.Ask("CLEAR", kClearQuestion, orvo::msgbox::Buttons::YesNo, orvo::msgbox::Icon::None) ==
        orvo::msgbox::Answer::Yes) {
        ClearSignature();
    }
}

void SignatureTexts::QuilletSave() {
    Trace("QuilletSave");
    Trace("  >>QuilletSave set tabletstate = 0");
    pad_.PutShort(padid::kTabletState, 0);
    Trace("  >>QuilletSave get tabletstate = " + std::to_string(pad_.GetShort(padid::kTabletState)));
    picSignature_.SetPicture(Picture(1, 1));
    // Created empty and private: the pad writes its picture into it.
    const std::string temp = TempFile(true, std::nullopt, std::nullopt);
    if (temp.empty()) Raise(kErrPathFileAccess);
    Trace("  >>QuilletSave - CreateTempFile " + temp);
    Trace("  >>QuilletSave - WriteImageFile " + temp);
    struct Remove {
        std::string path;
        ~Remove() { std::remove(Local(path).c_str()); }
    } removeTemp{temp};
    pad_.Call(padid::kWriteImageFile, {orvo::com::Variant::BStr(temp)});
    try {
        const std::string debugBmp = owner_.DebugImagePrefix() + ".bmp";
        MakePrivate(debugBmp);
        pad_.Call(padid::kWriteImageFile, {orvo::com::Variant::BStr(debugBmp)});
        Trace("  >>QuilletSave - Saved Debug BMP Image = " + debugBmp);
    } catch (const ControlError&) {
    }
    std::string reason;
    auto picture = LoadPictureFile(temp, &reason);
    if (!picture) Raise(kErrInvalidPicture, reason);
    picSignature_.SetPicture(*picture);
    Trace("  >>QuilletSave - Kill Temp File " + temp);
    std::remove(Local(temp).c_str());

    // The action text becomes part of the picture; the rest is only shown.
    picSignature_.Print(0, 0, " " + annotationAction_);
    const Picture saved = picSignature_.Image().Clone();
    const int32_t w = picSignature_.WidthTwips();
    const int32_t h = picSignature_.HeightTwips();
    const int32_t lineTop = h - picSignature_.TextHeight("W");
    picSignature_.Print(w - picSignature_.TextWidth(annotationId_ + " "), 0, annotationId_ + " ");
    picSignature_.Print(0, lineTop, " " + annotationName_);
    picSignature_.Print(w - picSignature_.TextWidth(annotationDate_ + " "), lineTop, annotationDate_ + " ");

    DibSection dib;
    dib.CreateFromPicture(saved);
    ClsB64 b64;
    b64.Init();
    MakePrivate(temp);
    std::string text;
    int quality = 100;
    bool fits = false;
    for (; quality >= 10; quality -= 10) {
        ControlError error;
        if (!SaveJpegFile(dib, temp, quality, &error)) Raise(error.number, error.description);
        if (owner_.Logging()) {
            const std::string debugJpg = owner_.DebugImagePrefix() + ".jpg";
            MakePrivate(debugJpg);
            ControlError ignored;
            SaveJpegFile(dib, debugJpg, quality, &ignored);
            Trace("  >>QuilletSave - Saved Debug JPG Image = " + debugJpg);
        }
        Bytes bytes, encoded;
        ControlError b64Error;
        if (!b64.Load(temp, &bytes, &b64Error) || !b64.Encode(bytes, &encoded, &b64Error)) {
            Raise(b64Error.number, b64Error.description);
        }
        text = BytesToText(std::string(encoded.begin(), encoded.end()));
        if (text.size() < kMaxSignatureText) {
            fits = true;
            break;
        }
    }
    if (!fits) quality = 10;
    imageQuality_ = fits ? std::to_string(quality) : "0";
    std::remove(Local(temp).c_str());

    shown_ = true;
    ink_.SetStrokeString(kPadPicturePrefix + text);
    signaturePresent_ = true;
    Trace("  >>QuilletSave - RaiseEvent onsignaturechange");
    owner_.RaiseSignatureChange();
    Trace("  >>QuilletSave - Data = " + std::to_string(ink_.StrokeString().size()) + " bytes at " + imageQuality_ +
          " quality");
    Trace("  >>QuilletSave - Data:  " + ink_.StrokeString());
}

void SignatureTexts::QuilletLoadBase64(const std::string& text) {
    Trace("in QuilletLoadBase64");
    ClsB64 b64;
    b64.Init();
    const std::string encoded = text.size() > 16 ? text.substr(16) : std::string();
    Bytes in(encoded.begin(), encoded.end()), out;
    ControlError error;
    if (!b64.Decode(in, &out, &error)) Raise(error.number, error.description);
    std::string reason;
    auto picture = PictureFromBytes(std::string(out.begin(), out.end()), &reason);
    if (!picture) Raise(kErrInvalidPicture, reason);
    picSignature_.SetPicture(*picture);
    shown_ = true;
}

void SignatureTexts::SetSignature(const std::string& data) {
    Trace("SetSignature - Data: " + data);
    std::string mode;
    try {
        mode = std::to_string(pad_.GetShort(padid::kEncryptionMode));
    } catch (const ControlError&) {
    }
    Trace("Quillet1.EncryptionMode: " + mode);
    int errorNumber = 0;
    std::string errorText;
    bool failed = IsBlank(data);
    if (failed) {
        Trace("  >>SetSignature - blank signature!");
    } else {
        try {
            if (data.rfind(kLegacyPrefix, 0) == 0) {
                Trace("  >>SetSignature WEXMOOR - unsupported text of an old signature device, number of chars in "
                      "strData " +
                      std::to_string(data.size()));
                // Positions L + 2 to L + 15, counted from 1; the last ":" wins.
                const size_t l = sizeof(kLegacyPrefix) - 1;
                std::string sig;
                for (size_t position = l + 2; position <= l + 15 && position <= data.size(); ++position) {
                    if (data[position - 1] == ':') {
                        sig = data.substr(position);
                        Trace("OrigWexmoorString " + std::to_string(position) + " " + sig);
                    }
                }
                pad_.PutShort(padid::kSigCompressionMode, 1);
                pad_.PutShort(padid::kJustifyMode, 5);
                pad_.PutString(padid::kSignatureText, sig);
                QuilletSave();
            } else if (data.rfind(kPadPicturePrefix, 0) == 0) {
                Trace("  >>SetSignature WEXMOOR - Base64");
                currentImage_ = kImageSignatureOnPad;
                ink_.Show(false);
                detection_.QuilletLoadDefaults();
                detection_.QuilletInit();
                signaturePresent_ = true;
                capture_.ShowPad(true);
                QuilletLoadBase64(data);
            } else {
                Trace("  >>SetSignature NOT WEXMOOR");
                ink_.Show(true);
                capture_.ShowPad(false);
                capture_.ShowStartIcon(false);
                ink_.Surface().collecting = false;
                ink_.SetEnabled(false);
                ink_.Surface().ink.DeleteStrokes();
                for (int tries = 0;;) {
                    Trace("  >>SetSignature Retry=" + std::to_string(tries));
                    currentImage_ = kImageSignatureRequested;
                    ++tries;
                    if (tries > 10 || ink_.Surface().ink.Load(data)) break;
                }
                ink_.SetEnabled(true);
                ink_.Surface().collecting = true;
            }
        } catch (const ControlError& error) {
            failed = true;
            errorNumber = error.number;
            errorText = error.description;
        }
    }
    if (failed) {
        currentImage_ = detection_.QuilletGetTabletConnected() ? kImageSignatureOnPad : kImageSignatureRequested;
        Trace("  >>SetSignature Error! iCurrentImage=" + std::to_string(currentImage_));
        Trace("  >>SetSignature Error: " + std::to_string(errorNumber) + " " + errorText);
        ClearSignature();
        return;
    }
    auto item = [](bool visible, int32_t width, int32_t height) {
        return std::string(Word(visible)) + " " + std::to_string(width) + " " + std::to_string(height);
    };
    Trace("  >>SetSignature Quillet:" + item(capture_.PadShown(), pad_.width, pad_.height) +
          " Ink: " + item(ink_.Visible(), ink_.Surface().width, ink_.Surface().height) +
          " Pic: " + item(owner_.PictureVisible(), owner_.SizeTwips().first, owner_.SizeTwips().second));
}

void SignatureTexts::ClearSignature() {
    Trace("ClearSignature");
    ink_.SetStrokeString({});
    picSignature_.SetPicture(Picture(1, 1));
    shown_ = false;
    auto padTest = [this](const std::string& suffix) {
        if (detection_.QuilletGetTabletConnected()) {
            Trace("  >>ClearSignature - Signature Area type - detected connected Wexmoor device" + suffix);
            currentImage_ = kImageSignatureOnPad;
            ink_.Show(false);
            capture_.ShowPad(true);
        } else {
            Trace("  >>ClearSignature - Signature Area type - did not detect connected Wexmoor device" + suffix);
            capture_.ShowPad(false);
            currentImage_ = kImageSignatureRequested;
            ink_.Show(true);
        }
    };
    if (currentImage_ == kImageSignatureRequested || currentImage_ == kImageSignatureOnPad) {
        ink_.SetEnabled(false);
        ink_.Surface().ink.DeleteStrokes();
        ink_.SetEnabled(true);
        padTest("");
    } else {
        Trace("  >>ClearSignature - Signature Area type - using Pen Tablet mode");
        currentImage_ = kImageSignatureRequested;
        ink_.Show(true);
        capture_.ShowPad(false);
    }
    if (currentImage_ == kImageSignatureOnPad) {
        capture_.SetStartTip("Wexmoor Digital Signature: Click here to sign using the signature pad...");
        try {
            capture_.QuilletResetControl();
        } catch (const ControlError&) {
        }
        padTest(" (2)");
        signaturePresent_ = false;
    }
    Trace("  >>ClearSignature - RaiseEvent onsignaturechange");
    owner_.RaiseSignatureChange();
}

}  // namespace plenvo
