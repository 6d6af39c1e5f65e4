// JPEG pages and signatures through libjpeg-turbo, decoded straight into
// the picture's rows in its own byte order (blue, green, red, unused).
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "controls/formimage/logic/picture_readers.h"

namespace plenvo {

namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
    bool cutShort = false;
};

void OnError(j_common_ptr info) { longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }

// A progressive picture is refined scan by scan over the whole picture, so
// a file that repeats a scan costs the work of a picture for each one.
// Encoders write about ten; a file with more than this is refused.
constexpr int kMostScans = 100;

void OnProgress(j_common_ptr info) {
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMostScans) OnError(info);
}

// Warnings are not shown; the one that says the data ended early makes the
// picture a damaged one rather than a page with a grey tail.
void OnMessage(j_common_ptr info, int level) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    if (level < 0 && errors->base.msg_code == JWRN_JPEG_EOF) errors->cutShort = true;
}

class Reader {
public:
    Reader() {
        info_.err = jpeg_std_error(&errors_.base);
        errors_.base.error_exit = OnError;
        errors_.base.emit_message = OnMessage;
        jpeg_create_decompress(&info_);
        progress_.progress_monitor = OnProgress;
        info_.progress = &progress_;
    }
    ~Reader() { jpeg_destroy_decompress(&info_); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // The steps below keep nothing with a destructor in the frames that
    // libjpeg's error exit jumps back to.
    bool ReadHeader(std::string_view bytes) {
        if (setjmp(errors_.jump)) return false;
        jpeg_mem_src(&info_, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        return jpeg_read_header(&info_, TRUE) == JPEG_HEADER_OK;
    }

    int64_t Width() const { return info_.image_width; }
    int64_t Height() const { return info_.image_height; }

    // Fills `rows` (one pointer per picture row, 4 bytes a pixel).
    bool ReadRows(unsigned char* const* rows, unsigned char* cmykRow) {
        if (setjmp(errors_.jump)) return false;
        const bool cmyk = info_.jpeg_color_space == JCS_CMYK || info_.jpeg_color_space == JCS_YCCK;
        info_.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
        jpeg_start_decompress(&info_);
        while (info_.output_scanline < info_.output_height && !errors_.cutShort) {
            unsigned char* row = rows[info_.output_scanline];
            JSAMPROW target = cmyk ? cmykRow : row;
            if (jpeg_read_scanlines(&info_, &target, 1) != 1) return false;
            if (cmyk) ConvertCmyk(cmykRow, row);
        }
        if (errors_.cutShort) return false;
        jpeg_finish_decompress(&info_);
        return !errors_.cutShort;
    }

    bool IsCmyk() const { return info_.jpeg_color_space == JCS_CMYK || info_.jpeg_color_space == JCS_YCCK; }

private:
    // Adobe's files store the inks inverted.
    void ConvertCmyk(const unsigned char* in, unsigned char* out) const {
        const bool inverted = info_.saw_Adobe_marker;
        for (JDIMENSION x = 0; x < info_.output_width; ++x, in += 4, out += 4) {
            const unsigned c = inverted ? in[0] : 255 - in[0], m = inverted ? in[1] : 255 - in[1];
            const unsigned y = inverted ? in[2] : 255 - in[2], k = inverted ? in[3] : 255 - in[3];
            out[0] = static_cast<unsigned char>(y * k / 255);
            out[1] = static_cast<unsigned char>(m * k / 255);
            out[2] = static_cast<unsigned char>(c * k / 255);
            out[3] = 0;
        }
    }

    jpeg_decompress_struct info_{};
    ErrorManager errors_{};
    jpeg_progress_mgr progress_{};
};

}  // namespace

Decoded DecodeJpeg(std::string_view bytes) {
    Reader reader;
    if (!reader.ReadHeader(bytes)) return Malformed();
    if (!Picture::SizeAccepted(reader.Width(), reader.Height())) return TooLarge(reader.Width(), reader.Height());
    Decoded result{DecodeStatus::Ok, Picture::Unfilled(static_cast<int>(reader.Width()), static_cast<int>(reader.Height())),
                   reader.Width(), reader.Height()};
    if (result.picture.IsEmpty()) return Malformed();
    std::vector<unsigned char*> rows(static_cast<size_t>(reader.Height()));
    uint32_t* pixels = result.picture.MutablePixels();
    for (size_t y = 0; y < rows.size(); ++y) {
        rows[y] = reinterpret_cast<unsigned char*>(pixels + y * result.picture.StrideWords());
    }
    std::vector<unsigned char> cmykRow(reader.IsCmyk() ? static_cast<size_t>(reader.Width()) * 4 : 0);
    if (!reader.ReadRows(rows.data(), cmykRow.data())) return Malformed();
    return result;
}

}  // namespace plenvo
