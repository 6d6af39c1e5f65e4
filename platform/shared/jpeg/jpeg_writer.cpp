/*
 * Encodes a baseline JPEG from the caller's rows through one shared routine, Run, to one of two
 * libjpeg destinations. One is a std::string that grows by doubling and is cut to size at the end;
 * the other is a file written through a 64 KiB buffer. Pictures with no size, no rows or the Cmyk
 * layout are refused before libjpeg is used. A fatal error jumps back into Run, which destroys the
 * compressor and reports failure; the file destination also notes whether a failed write caused
 * it.
 */
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "platform/helpers/files.h"
#include "platform/shared/jpeg/jpeg.h"
#include "platform/shared/jpeg/jpeg_common.h"

namespace orvo::jpeg {

namespace {

// The output string grows by doubling; at the end it is cut to what was
// written, so the bytes are never copied out of a separate buffer.
struct StringDestination {
    jpeg_destination_mgr pub;
    std::string* out;
};

void StartString(j_compress_ptr info) {
    auto* dest = reinterpret_cast<StringDestination*>(info->dest);
    dest->pub.next_output_byte = reinterpret_cast<JOCTET*>(dest->out->data());
    // The whole string, sized by Encode's first guess, is the first buffer.
    dest->pub.free_in_buffer = dest->out->size();
}

boolean GrowString(j_compress_ptr info) {
    auto* dest = reinterpret_cast<StringDestination*>(info->dest);
    const size_t used = dest->out->size();
    bool grown = true;
    try {
        // libjpeg asks only when the buffer is full, so used is the whole string. With 65536 bytes
        // the string becomes 131072 and writing resumes at byte 65536 with 65536 free.
        dest->out->resize(used * 2);
    } catch (const std::bad_alloc&) {
        grown = false;
    }
    // Fail runs after the catch block, so the jump never leaves an exception handler.
    if (!grown) Fail(reinterpret_cast<j_common_ptr>(info));
    dest->pub.next_output_byte = reinterpret_cast<JOCTET*>(dest->out->data()) + used;
    dest->pub.free_in_buffer = used;
    return TRUE;
}

void EndString(j_compress_ptr info) {
    auto* dest = reinterpret_cast<StringDestination*>(info->dest);
    // Drops the unwritten tail: 40000 bytes written into 65536 leaves 25536 free, and the string
    // is cut to 40000.
    dest->out->resize(dest->out->size() - dest->pub.free_in_buffer);
}

// A file destination: the bytes go out through one small buffer.
struct FileDestination {
    jpeg_destination_mgr pub;
    int fd;
    bool failed;
    JOCTET buffer[65536];
};

void StartFile(j_compress_ptr info) {
    auto* dest = reinterpret_cast<FileDestination*>(info->dest);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = sizeof dest->buffer;
}

void WriteOut(j_compress_ptr info, size_t used) {
    auto* dest = reinterpret_cast<FileDestination*>(info->dest);
    // failed is set before the jump, which is how EncodeToFile tells FileError from Failed.
    if (used && !files::WriteAll(dest->fd, dest->buffer, used)) {
        dest->failed = true;
        Fail(reinterpret_cast<j_common_ptr>(info));
    }
}

boolean FlushFile(j_compress_ptr info) {
    // libjpeg calls this only with the buffer full, so all of it is written and then the buffer
    // starts over.
    WriteOut(info, sizeof reinterpret_cast<FileDestination*>(info->dest)->buffer);
    StartFile(info);
    return TRUE;
}

void EndFile(j_compress_ptr info) {
    auto* dest = reinterpret_cast<FileDestination*>(info->dest);
    // Only the used part of the last buffer is written; an empty rest writes nothing.
    WriteOut(info, sizeof dest->buffer - dest->pub.free_in_buffer);
}

// Kept apart from the callers, so that nothing with a destructor lives in
// the frame the jump comes back to.
bool Run(const Picture& picture, const WriteOptions& options, jpeg_destination_mgr* dest) {
    jpeg_compress_struct info;
    ErrorManager errors;
    InitErrors(reinterpret_cast<j_common_ptr>(&info), &errors);
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    info.dest = dest;
    info.image_width = static_cast<JDIMENSION>(picture.width);
    info.image_height = static_cast<JDIMENSION>(picture.height);
    info.input_components = BytesPerPixel(picture.layout);
    info.in_color_space = SpaceOf(picture.layout);
    // The density, coding and quality settings below come after jpeg_set_defaults, which would
    // overwrite them.
    jpeg_set_defaults(&info);
    info.optimize_coding = FALSE;
    if (options.xDpi > 0 && options.yDpi > 0) {
        info.density_unit = 1;
        info.X_density = static_cast<UINT16>(options.xDpi);
        info.Y_density = static_cast<UINT16>(options.yDpi);
    }
    // TRUE keeps the quantisation values in the range baseline JPEG allows.
    jpeg_set_quality(&info, options.quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    if (options.comment) {
        // The most a comment can hold, less room for a name space.
        const size_t length = std::min<size_t>(std::strlen(options.comment), 65433);
        // libjpeg takes extra markers only after jpeg_start_compress and before the first
        // scanline.
        jpeg_write_marker(&info, JPEG_COM, reinterpret_cast<const JOCTET*>(options.comment),
                          static_cast<unsigned>(length));
    }
    while (info.next_scanline < info.image_height) {
        // Rows are asked for one at a time, top first; libjpeg's row type is non-const, hence the
        // cast.
        JSAMPROW row = const_cast<JSAMPROW>(picture.rows->Row(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

bool Accepted(const Picture& picture) {
    // Cmyk is refused because the writer has no CMYK path.
    return picture.width > 0 && picture.height > 0 && picture.rows && picture.layout != Layout::Cmyk;
}

}  // namespace

bool Encode(const Picture& picture, const WriteOptions& options, std::string* out) {
    // Cleared first, so a refused picture leaves *out empty too.
    out->clear();
    if (!Accepted(picture)) return false;
    // A first guess of the size: a bit per sample. Growing past it doubles
    // the string.
    const size_t samples = picture.layout == Layout::Gray ? 1 : 3;
    // A first guess of one bit per sample, never less than 64 KiB: a 1000 x 1000 colour picture
    // gets 3000000 x 1 / 8 = 375000 bytes, and a 100 x 100 gray one gets 65536.
    out->resize(std::max<size_t>(size_t{1} << 16, static_cast<size_t>(picture.width) * picture.height * samples / 8));
    StringDestination dest{{}, out};
    dest.pub.init_destination = StartString;
    dest.pub.empty_output_buffer = GrowString;
    dest.pub.term_destination = EndString;
    if (Run(picture, options, &dest.pub)) return true;
    out->clear();
    return false;
}

Written EncodeToFile(const Picture& picture, const WriteOptions& options, int fd) {
    if (!Accepted(picture)) return Written::Failed;
    // On the heap, so the 64 KiB buffer is not on the stack; it also keeps its destructor out of
    // Run's frame.
    auto dest = std::make_unique<FileDestination>();
    dest->pub.init_destination = StartFile;
    dest->pub.empty_output_buffer = FlushFile;
    dest->pub.term_destination = EndFile;
    dest->fd = fd;
    dest->failed = false;
    if (Run(picture, options, &dest->pub)) return Written::Ok;
    // A refused picture and a libjpeg error both give Failed; only a failed write gives FileError.
    return dest->failed ? Written::FileError : Written::Failed;
}

}  // namespace orvo::jpeg
