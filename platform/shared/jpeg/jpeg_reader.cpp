/*
 * Decodes a JPEG held in memory in two steps. ReadHeader sets up libjpeg, reads the header, and
 * checks colour space, component count and pixel count. Read then decodes into the caller's rows.
 * Each step sets its own jump, and State::failure decides which Problem a jump records; the
 * progress hook reaches it through client_data. A failed step leaves problem() set, and Read
 * refuses to run without a good header or after any failure.
 */
#include <algorithm>

#include "platform/shared/jpeg/jpeg.h"
#include "platform/shared/jpeg/jpeg_common.h"

namespace orvo::jpeg {

// The steps below that call libjpeg set the jump first and keep nothing
// with a destructor in their frames: a fatal error comes back to them.
struct Reader::State {
    std::string_view bytes;
    ReadOptions options;
    jpeg_decompress_struct info{};
    // info.err points into this member, so it lives exactly as long as info.
    ErrorManager errors{};
    jpeg_progress_mgr progress{};
    bool created = false;
    bool headerRead = false;
    Header header;
    Problem problem = Problem::None;
    // What a jump back means: a damaged file unless the step that jumped
    // said otherwise.
    Problem failure = Problem::Malformed;
};

namespace {

// Called between the steps of the decode (a row of blocks, a scan's start).
void WatchScans(j_common_ptr common) {
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    // client_data points at State::failure, so the jump below is recorded as TooManyScans instead
    // of Malformed. Scans 1 to 100 pass; the 101st fails when it is reached.
    if (info->input_scan_number <= kMostScans) return;
    *static_cast<Problem*>(info->client_data) = Problem::TooManyScans;
    Fail(common);
}

}  // namespace

Reader::Reader(std::string_view bytes, const ReadOptions& options) : state_(std::make_unique<State>()) {
    state_->bytes = bytes;
    state_->options = options;
}

Reader::~Reader() {
    if (state_->created) jpeg_destroy_decompress(&state_->info);
}

bool Reader::ReadHeader() {
    State& s = *state_;
    // A second call does not read again; it returns whether the first one succeeded.
    if (s.created) return s.headerRead;
    s.created = true;
    InitErrors(reinterpret_cast<j_common_ptr>(&s.info), &s.errors);
    s.info.client_data = &s.failure;
    // Any libjpeg call below that fails lands here with the Problem chosen through s.failure.
    if (setjmp(s.errors.jump)) {
        s.problem = s.failure;
        return false;
    }
    jpeg_create_decompress(&s.info);
    s.progress.progress_monitor = WatchScans;
    s.info.progress = &s.progress;
    // libjpeg reads the caller's bytes in place, so they must stay alive while the Reader decodes.
    jpeg_mem_src(&s.info, reinterpret_cast<const unsigned char*>(s.bytes.data()),
                 static_cast<unsigned long>(s.bytes.size()));
    if (s.options.keepComment) jpeg_save_markers(&s.info, JPEG_COM, 0xFFFF);
    // TRUE makes a stream that holds only tables a fatal error, so it jumps back as Malformed.
    jpeg_read_header(&s.info, TRUE);
    Header& h = s.header;
    h.width = static_cast<int>(s.info.image_width);
    h.height = static_cast<int>(s.info.image_height);
    h.adobe = s.info.saw_Adobe_marker;
    h.densityUnit = s.info.density_unit;
    h.xDensity = s.info.X_density;
    h.yDensity = s.info.Y_density;
    const J_COLOR_SPACE space = s.info.jpeg_color_space;
    // The space must come with its component count, so a "gray" file with three components is
    // refused as Malformed.
    if (space == JCS_GRAYSCALE && s.info.num_components == 1) {
        h.colour = Colour::Gray;
    } else if ((space == JCS_CMYK || space == JCS_YCCK) && s.info.num_components == 4) {
        h.colour = Colour::Cmyk;
    } else if ((space == JCS_YCbCr || space == JCS_RGB) && s.info.num_components == 3) {
        h.colour = Colour::Rgb;
    } else {
        s.problem = Problem::Malformed;
        return false;
    }
    for (jpeg_saved_marker_ptr m = s.info.marker_list; m; m = m->next) {
        if (m->marker != JPEG_COM || m->data_length == 0) continue;
        h.comment.assign(reinterpret_cast<const char*>(m->data), m->data_length);
        break;
    }
    // The product is taken in long long: 70000 x 70000 is 4.9 billion, past an int. With maxPixels
    // left at 0, any picture of one pixel or more is refused.
    if (static_cast<long long>(h.width) * h.height > s.options.maxPixels) {
        s.problem = Problem::TooLarge;
        return false;
    }
    s.headerRead = true;
    return true;
}

const Header& Reader::header() const { return state_->header; }

bool Reader::Read(Layout layout, unsigned char* first, std::ptrdiff_t stride) {
    State& s = *state_;
    // Read without a good header gives Malformed, but an earlier problem such as TooLarge is kept.
    if (!s.headerRead || s.problem != Problem::None) {
        if (s.problem == Problem::None) s.problem = Problem::Malformed;
        return false;
    }
    // ReadHeader's frame is gone, so this step needs a jump of its own.
    if (setjmp(s.errors.jump)) {
        s.problem = s.failure;
        return false;
    }
    // libjpeg takes the output space only before jpeg_start_decompress.
    s.info.out_color_space = SpaceOf(layout);
    jpeg_start_decompress(&s.info);
    const int height = static_cast<int>(s.info.output_height);
    while (s.info.output_scanline < s.info.output_height) {
        if (s.options.wholeOnly && s.errors.cutShort) break;
        constexpr int kRowsAtOnce = 16;
        JSAMPROW rows[kRowsAtOnce];
        const int at = static_cast<int>(s.info.output_scanline);
        // Rows go in batches of at most 16. With a height of 40 that is 16, 16, then 8, each batch
        // starting at the scanline libjpeg has reached.
        const int n = std::min(kRowsAtOnce, height - at);
        for (int i = 0; i < n; ++i) rows[i] = first + (at + i) * stride;
        // A call that delivers no row would leave the loop spinning, so it becomes a jump back.
        if (jpeg_read_scanlines(&s.info, rows, static_cast<JDIMENSION>(n)) == 0) Fail(reinterpret_cast<j_common_ptr>(&s.info));
    }
    // A picture refused as cut short is not finished here; the destructor still releases it with
    // jpeg_destroy_decompress.
    if (!(s.options.wholeOnly && s.errors.cutShort)) jpeg_finish_decompress(&s.info);
    if (s.options.wholeOnly && s.errors.cutShort) {
        s.problem = Problem::CutShort;
        return false;
    }
    return true;
}

Problem Reader::problem() const { return state_->problem; }

std::string Reader::Error() const {
    switch (state_->problem) {
        case Problem::None: return "";
        case Problem::Malformed: return "image data could not be decoded";
        case Problem::TooLarge: return "image too large";
        case Problem::TooManyScans: return "progressive JPEG of more than " + std::to_string(kMostScans) + " scans";
        case Problem::CutShort: return "image data ends early";
    }
    return "";
}

}  // namespace orvo::jpeg
