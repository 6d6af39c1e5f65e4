// The signature pad's vocabulary: the class ids of the pad control and of
// the capture control, and the dispatch ids their callers use. The form
// image control, the PDF handler and the pad stand-in all speak through
// these names, so one id never carries two names.
#pragma once

#include "platform/com/dispatch.h"

namespace orvo::pad {

inline constexpr char kPadClassId[] = "{69A40DA3-4D42-11D0-86B0-0000C025864A}";
inline constexpr char kCaptureClassId[] = "{25E66C88-398D-11D4-AA01-002078115A4C}";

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
    kDisplay50 = 50,
    kTabletComTest = 51,
    kPadSetting54 = 54,
    kImageSetting = 55,
    kKey = 57,
    kDisplay60 = 60,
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
    kLogging = 120,
    kSetEventEnableMask = 121,
    kPenWidthSize = 137,
    kTabletConnectQuery = 139,
    kPadSetting149 = 149,
};

// The pad control's events: its first (the idle icon alternates on it) and
// a pen touch.
enum : orvo::com::DispId { kEventNotify = 1, kEventPenDown = 2 };

// The capture control's methods.
namespace capture {
enum : orvo::com::DispId {
    kSignature = 3,
    kRun = 4,
    kReason = 5,
    kFurtherText = 8,
    kSetFieldName = 9,
};
}  // namespace capture

}  // namespace orvo::pad
