// The signature pad's vocabulary: the class ids of the pad control and of
// the capture control, and the dispatch ids their callers use. The form
// image control, the PDF handler and the pad stand-in all speak through
// these names: each id has one name, `k` followed by the member's name in
// the tables below, which the stand-in declares its members under.
#pragma once

#include <span>

#include "platform/com/dispatch.h"

namespace orvo::pad {

inline constexpr char kPadClassId[] = "{69A40DA3-4D42-11D0-86B0-0000C025864A}";
inline constexpr char kCaptureClassId[] = "{25E66C88-398D-11D4-AA01-002078115A4C}";

// A member's id and its name.
struct MemberName {
    orvo::com::DispId id;
    const char* name;
};

// The name of `id` in `names`; null when it has none.
constexpr const char* NameOf(std::span<const MemberName> names, orvo::com::DispId id) {
    for (const MemberName& member : names) {
        if (member.id == id) return member.name;
    }
    return nullptr;
}

// The pad control's properties and methods.
enum : orvo::com::DispId {
    kImageWidth = 2,
    kImageHeight = 3,
    kImagePenWidth = 4,
    kSigCompressionMode = 17,
    kDisplayMode = 26,
    kEncryptionMode = 27,
    kTabletState = 28,
    kImageRotation = 29,
    kJustifyX = 30,
    kJustifyY = 31,
    kJustifyMode = 32,
    kImageFormat = 35,
    kSignatureText = 49,
    kDisplayTarget = 50,  // 6 on a pad with a screen, else 2
    kTabletComTest = 51,
    kPadSetting = 54,     // a boolean the pad is started with (False)
    kImageSetting = 55,
    kKey = 57,
    kDisplayWindow = 60,  // 2 on a pad with a screen, else 0
    kClearTablet = 67,
    kKeyCheck = 70,
    kWriteImageFile = 71,
    kPadText = 92,
    kGetImage = 97,
    kSetSigWindow = 100,
    kLCDSetWindow = 101,
    kLcdBitmap = 104,
    kLcdRefresh = 105,
    kKeyPadAddHotSpot = 106,
    kHotSpotTest = 107,
    kCapture = 113,
    kModelNumber = 115,
    kPenWidthFactor = 116,
    kReset = 119,
    kSetLogging = 120,
    kSetEventEnableMask = 121,
    kPenWidthSize = 137,
    kTabletConnectQuery = 139,
    kSetPadOption = 149,
};

inline constexpr MemberName kPadMembers[] = {
    {kImageWidth, "ImageWidth"},
    {kImageHeight, "ImageHeight"},
    {kImagePenWidth, "ImagePenWidth"},
    {kSigCompressionMode, "SigCompressionMode"},
    {kDisplayMode, "DisplayMode"},
    {kEncryptionMode, "EncryptionMode"},
    {kTabletState, "TabletState"},
    {kImageRotation, "ImageRotation"},
    {kJustifyX, "JustifyX"},
    {kJustifyY, "JustifyY"},
    {kJustifyMode, "JustifyMode"},
    {kImageFormat, "ImageFormat"},
    {kSignatureText, "SignatureText"},
    {kDisplayTarget, "DisplayTarget"},
    {kTabletComTest, "TabletComTest"},
    {kPadSetting, "PadSetting"},
    {kImageSetting, "ImageSetting"},
    {kKey, "Key"},
    {kDisplayWindow, "DisplayWindow"},
    {kClearTablet, "ClearTablet"},
    {kKeyCheck, "KeyCheck"},
    {kWriteImageFile, "WriteImageFile"},
    {kPadText, "PadText"},
    {kGetImage, "GetImage"},
    {kSetSigWindow, "SetSigWindow"},
    {kLCDSetWindow, "LCDSetWindow"},
    {kLcdBitmap, "LcdBitmap"},
    {kLcdRefresh, "LcdRefresh"},
    {kKeyPadAddHotSpot, "KeyPadAddHotSpot"},
    {kHotSpotTest, "HotSpotTest"},
    {kCapture, "Capture"},
    {kModelNumber, "ModelNumber"},
    {kPenWidthFactor, "PenWidthFactor"},
    {kReset, "Reset"},
    {kSetLogging, "SetLogging"},
    {kSetEventEnableMask, "SetEventEnableMask"},
    {kPenWidthSize, "PenWidthSize"},
    {kTabletConnectQuery, "TabletConnectQuery"},
    {kSetPadOption, "SetPadOption"},
};

// The pad control's events: its first (the idle icon alternates on it) and
// a pen touch.
enum : orvo::com::DispId { kEventPadNotify = 1, kEventPenDown = 2 };

inline constexpr MemberName kPadEvents[] = {{kEventPadNotify, "PadNotify"}, {kEventPenDown, "PenDown"}};

// The capture control's methods.
namespace capture {
enum : orvo::com::DispId {
    kSignature = 3,
    kRunCapture = 4,  // shows the capture window; true when the person accepted
    kReason = 5,
    kFurtherText = 8,
    kSetFieldName = 9,
};

inline constexpr MemberName kMembers[] = {
    {kSignature, "Signature"}, {kRunCapture, "RunCapture"}, {kReason, "Reason"},
    {kFurtherText, "FurtherText"}, {kSetFieldName, "SetFieldName"},
};
}  // namespace capture

}  // namespace orvo::pad
