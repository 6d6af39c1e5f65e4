// What the reader and the writer share: libjpeg's error handling (a fatal
// error jumps back to the call that set the jump, since error_exit must not
// return; messages are never printed) and the caller's layouts in libjpeg's
// terms.
#pragma once

// jpeglib.h needs size_t and FILE declared before it.
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include "platform/shared/jpeg/jpeg.h"

namespace orvo::jpeg {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    bool cutShort = false;  // the warning that the data ended early was given
};

// Sets up `errors` and points `info`'s error manager at it.
void InitErrors(jpeg_common_struct* info, ErrorManager* errors);

// Ends the libjpeg call in progress: back to the jump.
[[noreturn]] void Fail(jpeg_common_struct* info);

J_COLOR_SPACE SpaceOf(Layout layout);
int BytesPerPixel(Layout layout);

}  // namespace orvo::jpeg
