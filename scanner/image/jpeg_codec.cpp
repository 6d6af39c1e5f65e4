#include "scanner/image/jpeg_codec.h"

#include <leptonica/allheaders.h>

// jpeglib.h needs size_t and FILE declared before it.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace imbrel {
namespace {

// Leptonica's 32-bit pixels are words 0xRRGGBBAA, its 8-bit pixels bytes
// in big-endian word order: in memory, on a little-endian machine, a
// colour pixel is A, B, G, R and the gray bytes of a word are reversed.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr J_COLOR_SPACE kPixelLayout = JCS_EXT_XBGR;
constexpr bool kSwapGrayWords = true;
#else
constexpr J_COLOR_SPACE kPixelLayout = JCS_EXT_RGBX;
constexpr bool kSwapGrayWords = false;
#endif

// libjpeg reports a fatal error by calling error_exit, which must not
// return: it jumps back to the call. The functions that set the jump hold
// nothing with a destructor between it and the libjpeg calls.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void JumpOnError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// Warnings (a truncated file, say) are not printed; the image decodes as
// far as it goes, as Leptonica's reader does.
void Silent(j_common_ptr) {}

void InitErrors(ErrorManager* errors) {
    jpeg_std_error(&errors->pub);
    errors->pub.error_exit = JumpOnError;
    errors->pub.output_message = Silent;
}

void SwapGrayWords(l_uint32* row, int wpl) {
    for (int i = 0; i < wpl; ++i) row[i] = __builtin_bswap32(row[i]);
}

// The output string grows by doubling; at the end it is cut to what was
// written, so the bytes are never copied out of a separate buffer.
struct StringDestination {
    jpeg_destination_mgr pub;
    std::string* out;
};

void StartString(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<StringDestination*>(cinfo->dest);
    dest->pub.next_output_byte = reinterpret_cast<JOCTET*>(dest->out->data());
    dest->pub.free_in_buffer = dest->out->size();
}

boolean GrowString(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<StringDestination*>(cinfo->dest);
    const size_t used = dest->out->size();
    dest->out->resize(used * 2);
    dest->pub.next_output_byte = reinterpret_cast<JOCTET*>(dest->out->data()) + used;
    dest->pub.free_in_buffer = used;
    return TRUE;
}

void EndString(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<StringDestination*>(cinfo->dest);
    dest->out->resize(dest->out->size() - dest->pub.free_in_buffer);
}

}  // namespace

JpegDecode DecodeJpegPix(const uint8_t* data, size_t size, long long maxPixels, Pix** pix, std::string* error) {
    *pix = nullptr;
    jpeg_decompress_struct cinfo;
    ErrorManager errors;
    Pix* volatile result = nullptr;
    cinfo.err = &errors.pub;
    InitErrors(&errors);
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        Pix* made = result;
        if (made) pixDestroy(&made);
        *error = "image data could not be decoded";
        return JpegDecode::Failed;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_save_markers(&cinfo, JPEG_COM, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);
    int depth;
    if (cinfo.out_color_space == JCS_GRAYSCALE && cinfo.num_components == 1) {
        depth = 8;
    } else if (cinfo.out_color_space == JCS_RGB && cinfo.num_components == 3) {
        depth = 32;
        cinfo.out_color_space = kPixelLayout;
    } else {
        jpeg_destroy_decompress(&cinfo);
        return JpegDecode::Other;
    }
    const int w = static_cast<int>(cinfo.image_width);
    const int h = static_cast<int>(cinfo.image_height);
    if (w <= 0 || h <= 0 || static_cast<long long>(w) * h > maxPixels) {
        jpeg_destroy_decompress(&cinfo);
        *error = w <= 0 || h <= 0 ? "unreadable image header" : "image too large";
        return JpegDecode::Failed;
    }
    // Every row is written below, so the page is not cleared first.
    result = pixCreateNoInit(w, h, depth);
    if (!result) {
        jpeg_destroy_decompress(&cinfo);
        *error = "no memory for the image";
        return JpegDecode::Failed;
    }
    Pix* image = result;
    if (depth == 32) pixSetSpp(image, 3);
    pixSetInputFormat(image, IFF_JFIF_JPEG);
    l_uint32* pixels = pixGetData(image);
    const int wpl = pixGetWpl(image);
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
        constexpr int kRowsAtOnce = 16;
        JSAMPROW rows[kRowsAtOnce];
        const int first = static_cast<int>(cinfo.output_scanline);
        const int n = std::min(kRowsAtOnce, h - first);
        for (int i = 0; i < n; ++i) rows[i] = reinterpret_cast<JSAMPROW>(pixels + static_cast<size_t>(first + i) * wpl);
        if (jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(n)) == 0) {
            std::longjmp(errors.jump, 1);
        }
    }
    if (depth == 8) {
        // The bytes past the width are the row's padding, cleared as a
        // fresh Leptonica page has it.
        const size_t rowBytes = static_cast<size_t>(wpl) * 4;
        for (int y = 0; y < h; ++y) {
            l_uint32* row = pixels + static_cast<size_t>(y) * wpl;
            std::memset(reinterpret_cast<uint8_t*>(row) + w, 0, rowBytes - static_cast<size_t>(w));
            if (kSwapGrayWords) SwapGrayWords(row, wpl);
        }
    }
    // The resolution and the first comment, as Leptonica's reader keeps them.
    if (cinfo.density_unit == 1) {
        pixSetResolution(image, cinfo.X_density, cinfo.Y_density);
    } else if (cinfo.density_unit == 2) {
        pixSetResolution(image, static_cast<l_int32>(cinfo.X_density * 2.54f + 0.5f),
                         static_cast<l_int32>(cinfo.Y_density * 2.54f + 0.5f));
    }
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
        if (m->marker != JPEG_COM || m->data_length == 0) continue;
        std::string text(reinterpret_cast<const char*>(m->data), m->data_length);
        pixSetText(image, text.c_str());
        break;
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    *pix = image;
    return JpegDecode::Done;
}

bool EncodeJpegPix(Pix* pix, int quality, std::string* out) {
    out->clear();
    const int depth = pix ? pixGetDepth(pix) : 0;
    if ((depth != 8 && depth != 32) || pixGetColormap(pix)) return false;
    const int w = pixGetWidth(pix);
    const int h = pixGetHeight(pix);
    const int wpl = pixGetWpl(pix);
    const l_uint32* pixels = pixGetData(pix);
    // A first guess of the size: a bit per sample. Growing past it
    // doubles the string.
    out->resize(std::max<size_t>(size_t{1} << 16, static_cast<size_t>(w) * h * (depth == 8 ? 1 : 3) / 8));

    jpeg_compress_struct cinfo;
    ErrorManager errors;
    StringDestination dest;
    uint8_t* volatile grayRow = nullptr;
    cinfo.err = &errors.pub;
    InitErrors(&errors);
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(grayRow);
        out->clear();
        return false;
    }
    jpeg_create_compress(&cinfo);
    dest.pub.init_destination = StartString;
    dest.pub.empty_output_buffer = GrowString;
    dest.pub.term_destination = EndString;
    dest.out = out;
    cinfo.dest = &dest.pub;
    cinfo.image_width = static_cast<JDIMENSION>(w);
    cinfo.image_height = static_cast<JDIMENSION>(h);
    if (depth == 8) {
        cinfo.input_components = 1;
        cinfo.in_color_space = JCS_GRAYSCALE;
    } else {
        cinfo.input_components = 4;
        cinfo.in_color_space = kPixelLayout;
    }
    jpeg_set_defaults(&cinfo);
    cinfo.optimize_coding = FALSE;
    const l_int32 xres = pixGetXRes(pix);
    const l_int32 yres = pixGetYRes(pix);
    if (xres != 0 && yres != 0) {
        cinfo.density_unit = 1;
        cinfo.X_density = static_cast<UINT16>(xres);
        cinfo.Y_density = static_cast<UINT16>(yres);
    }
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    if (const char* text = pixGetText(pix)) {
        // The most a comment can hold, less room for a name space.
        const size_t length = std::min<size_t>(std::strlen(text), 65433);
        jpeg_write_marker(&cinfo, JPEG_COM, reinterpret_cast<const JOCTET*>(text), static_cast<unsigned>(length));
    }
    if (depth == 32) {
        while (cinfo.next_scanline < cinfo.image_height) {
            constexpr int kRowsAtOnce = 16;
            JSAMPROW rows[kRowsAtOnce];
            const int first = static_cast<int>(cinfo.next_scanline);
            const int n = std::min(kRowsAtOnce, h - first);
            for (int i = 0; i < n; ++i)
                rows[i] = reinterpret_cast<JSAMPROW>(const_cast<l_uint32*>(pixels + static_cast<size_t>(first + i) * wpl));
            jpeg_write_scanlines(&cinfo, rows, static_cast<JDIMENSION>(n));
        }
    } else {
        grayRow = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(wpl) * 4));
        if (!grayRow) std::longjmp(errors.jump, 1);
        uint8_t* row = grayRow;
        for (int y = 0; y < h; ++y) {
            const l_uint32* line = pixels + static_cast<size_t>(y) * wpl;
            std::memcpy(row, line, static_cast<size_t>(wpl) * 4);
            if (kSwapGrayWords) SwapGrayWords(reinterpret_cast<l_uint32*>(row), wpl);
            JSAMPROW rows[1] = {row};
            jpeg_write_scanlines(&cinfo, rows, 1);
        }
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::free(grayRow);
    return true;
}

}  // namespace imbrel
