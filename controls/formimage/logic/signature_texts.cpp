// The saved signature picture: the pad's picture and its annotation made
// into a bounded JPEG text in Base64, and shown again from one.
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
#include "platform/helpers/paths.h"

namespace plenvo {

namespace {

// SavePadPicture's bound on the Base64 text: a text is accepted only when its length is below
// this.
constexpr size_t kMaxSignatureText = 8000;

std::string Local(const std::string& path) { return orvo::paths::MapWindowsPath(path); }

// Signature images are the user's alone: an existing file is narrowed and
// a new one created empty with that mode, which the writers keep.
void MakePrivate(const std::string& path) {
    const std::string local = Local(path);
    // Without O_TRUNC an existing file keeps its bytes; only its mode is narrowed by fchmod, which
    // the open mode alone would not do for a file already there.
    const int fd = ::open(local.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
}

}  // namespace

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

// The pad writes a picture file, which is loaded into picSignature_, annotated and encoded as JPEG
// at falling quality until the Base64 text fits; shown_ is set only when it returns.
std::string SignatureTexts::SavePadPicture(PadLink& pad) {
    // Cleared first, so after any raise below picSignature_ holds a blank 1x1 picture rather than
    // the earlier signature.
    picSignature_.SetPicture(Picture(1, 1));
    // Created empty and private: the pad writes its picture into it.
    const std::string temp = TempFile(true, std::nullopt, std::nullopt);
    if (temp.empty()) Raise(kErrPathFileAccess);
    Trace("  >>QuilletSave - CreateTempFile " + temp);
    Trace("  >>QuilletSave - WriteImageFile " + temp);
    // Deletes the temp file on every exit from here on, including each Raise below.
    struct Remove {
        std::string path;
        ~Remove() { std::remove(Local(path).c_str()); }
    } removeTemp{temp};
    pad.Call(padid::kWriteImageFile, {orvo::com::Variant::BStr(temp)});
    // A debug copy of the pad's picture; any ControlError here is ignored, since only the temp
    // file is needed.
    try {
        const std::string debugBmp = owner_.DebugImagePrefix() + ".bmp";
        MakePrivate(debugBmp);
        pad.Call(padid::kWriteImageFile, {orvo::com::Variant::BStr(debugBmp)});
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
    // Cloned after the action text but before the id, name and date are printed, so only the
    // clone's content goes into the JPEG.
    const Picture saved = picSignature_.Image().Clone();
    const int32_t w = picSignature_.WidthTwips();
    const int32_t h = picSignature_.HeightTwips();
    // lineTop puts the name and date on the bottom text line; the id and date are right-aligned by
    // subtracting their width from the picture width in twips.
    const int32_t lineTop = h - picSignature_.TextHeight("W");
    picSignature_.Print(w - picSignature_.TextWidth(annotationId_ + " "), 0, annotationId_ + " ");
    picSignature_.Print(0, lineTop, " " + annotationName_);
    picSignature_.Print(w - picSignature_.TextWidth(annotationDate_ + " "), lineTop, annotationDate_ + " ");

    DibSection dib;
    dib.CreateFromPicture(saved);
    ClsB64 b64;
    b64.Init();
    // The temp path was removed above; it is made again, empty and private, before the JPEG writer
    // fills it.
    MakePrivate(temp);
    std::string text;
    int quality = 100;
    bool fits = false;
    // Example: if quality 100 gives 12000 characters, 90 gives 9500 and 80 gives 7600, the loop
    // stops at 80 and imageQuality_ becomes "80".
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
    // When even quality 10 is too long, its text is still returned and the quality reported is
    // "0".
    if (!fits) quality = 10;
    imageQuality_ = fits ? std::to_string(quality) : "0";
    std::remove(Local(temp).c_str());

    shown_ = true;
    return text;
}

void SignatureTexts::QuilletLoadBase64(const std::string& text) {
    Trace("in QuilletLoadBase64");
    ClsB64 b64;
    b64.Init();
    // 16 is the length of the "Base64Signature:" prefix that SetSignature matched; a text no
    // longer than that is decoded from nothing.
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

void SignatureTexts::ClearPicture() {
    picSignature_.SetPicture(Picture(1, 1));
    shown_ = false;
}

}  // namespace plenvo
