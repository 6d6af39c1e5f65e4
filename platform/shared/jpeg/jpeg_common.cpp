/*
 * Adapts libjpeg for the reader and the writer. A fatal error longjmps back to the jump that the
 * current step set. Warnings are dropped, except that the end-of-data warning is recorded in the
 * ErrorManager. The caller's layouts map to libjpeg colour spaces and pixel sizes.
 */
#include "platform/shared/jpeg/jpeg_common.h"

#include <jerror.h>

namespace orvo::jpeg {

namespace {

// The cast holds because InitErrors points info->err at pub, which is the first member of
// ErrorManager.
[[noreturn]] void JumpBack(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }

// Warnings are not shown; the one that says the data ended early is noted,
// for readers that want the image whole.
void Note(j_common_ptr info, int level) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    // A negative level is a warning in libjpeg; trace messages come with level 0 or more and are
    // ignored.
    if (level < 0 && errors->pub.msg_code == JWRN_JPEG_EOF) errors->cutShort = true;
}

}  // namespace

void InitErrors(jpeg_common_struct* info, ErrorManager* errors) {
    info->err = jpeg_std_error(&errors->pub);
    errors->pub.error_exit = JumpBack;
    errors->pub.emit_message = Note;
    errors->cutShort = false;
}

void Fail(jpeg_common_struct* info) { JumpBack(info); }

J_COLOR_SPACE SpaceOf(Layout layout) {
    switch (layout) {
        case Layout::Gray: return JCS_GRAYSCALE;
        case Layout::Bgr: return JCS_EXT_BGR;
        case Layout::Rgbx: return JCS_EXT_RGBX;
        case Layout::Bgrx: return JCS_EXT_BGRX;
        case Layout::Xbgr: return JCS_EXT_XBGR;
        case Layout::Cmyk: return JCS_CMYK;
    }
    // Reached only by a value outside the enum.
    return JCS_UNKNOWN;
}

int BytesPerPixel(Layout layout) {
    switch (layout) {
        case Layout::Gray: return 1;
        case Layout::Bgr: return 3;
        default: return 4;
    }
}

}  // namespace orvo::jpeg
