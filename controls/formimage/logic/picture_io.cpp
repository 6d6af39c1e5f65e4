#include "controls/formimage/logic/picture_io.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <mutex>

#include "platform/com/std_objects.h"
#include "platform/paths.h"

namespace plenvo {

namespace {

// Frees the readers at exit (or when the control is unloaded) in a host
// that never started the toolkit: there the toolkit's own clean-up, which
// frees them otherwise, never runs.
struct HandlerRelease {
    bool owned = false;
    ~HandlerRelease() {
        if (owned) wxImage::CleanUpHandlers();
    }
};

void EnsureHandlers() {
    static std::once_flag once;
    static HandlerRelease release;
    std::call_once(once, [] {
        // The bitmap reader is a standard handler that only the toolkit's
        // start adds; a control in a host without it adds its own.
        release.owned = !wxImage::FindHandler(wxBITMAP_TYPE_BMP);
        if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG)) wxInitAllImageHandlers();
        if (!wxImage::FindHandler(wxBITMAP_TYPE_BMP)) wxImage::AddHandler(new wxBMPHandler);
    });
}

std::optional<Picture> FromImage(const wxImage& image) {
    if (!image.IsOk()) return std::nullopt;
    Picture picture(image.GetWidth(), image.GetHeight());
    if (picture.IsEmpty()) return std::nullopt;
    const unsigned char* rgb = image.GetData();
    for (int y = 0; y < picture.Height(); ++y) {
        uint32_t* row = picture.MutableRow(y);
        for (int x = 0; x < picture.Width(); ++x) {
            const unsigned char* p = rgb + (static_cast<size_t>(y) * picture.Width() + x) * 3;
            row[x] = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
        }
    }
    return picture;
}

}  // namespace

std::optional<Picture> LoadPictureFile(const std::string& file, std::string* reason) {
    std::string bytes;
    if (file.empty() || !orvo::paths::ReadFile(orvo::paths::MapWindowsPath(file), &bytes)) {
        if (reason) *reason = "File not found: " + file;
        return std::nullopt;
    }
    auto picture = PictureFromBytes(bytes);
    if (!picture && reason) *reason = "Invalid picture: " + file;
    return picture;
}

std::optional<Picture> PictureFromBytes(const std::string& bytes) {
    // Only a header read here decides the size: the decoders allocate what
    // a header promises before they see whether the pixels ever come.
    std::string format;
    int width = 0;
    int height = 0;
    // GIF is not among them: the toolkit's GIF decoder overruns its stack
    // on damaged code blocks.
    if (!orvo::com::ImageHeaderSize(bytes, &format, &width, &height) || format == "gif" ||
        static_cast<long long>(width) * height > kMaxPicturePixels) {
        return std::nullopt;
    }
    const wxBitmapType type = format == "png"   ? wxBITMAP_TYPE_PNG
                              : format == "bmp" ? wxBITMAP_TYPE_BMP
                                                : wxBITMAP_TYPE_JPEG;
    EnsureHandlers();
    wxLogNull quiet;
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    wxImage image;
    if (!image.LoadFile(stream, type)) return std::nullopt;
    // The cap holds for what the decoder made, whatever it read.
    if (static_cast<long long>(image.GetWidth()) * image.GetHeight() > kMaxPicturePixels) return std::nullopt;
    return FromImage(image);
}

std::string BytesToText(const std::string& bytes) { return bytes.substr(0, bytes.find('\0')); }

}  // namespace plenvo
