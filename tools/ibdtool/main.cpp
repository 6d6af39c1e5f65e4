// ibdtool: makes and dumps imbrel documents with the program's own code.
//
//   ibdtool make OUT [--compound] [--title TEXT] [--zoom N] PAGE...
//     PAGE = WIDTHxHEIGHT:BITS[:SCALE]   a blank page (BITS 1, 8 or 24)
//          | @IMAGE[:SCALE]               a page from a JPEG, PNG or PNM file
//   ibdtool dump FILE
//     one line for the document, one per page
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "scanner/core/imbrel_app.h"
#include "scanner/core/imbrel_doc.h"
#include "scanner/image/image_codec.h"

namespace {

// Returns 2 so callers can end with `return Usage()`.
int Usage() {
    std::fprintf(stderr,
                 "usage: ibdtool make OUT [--compound] [--title TEXT] PAGE...\n"
                 "       ibdtool dump FILE\n"
                 "PAGE: WIDTHxHEIGHT:BITS[:SCALE] or @IMAGE[:SCALE]\n");
    return 2;
}

bool ParsePage(const std::string& text, imbrel::CScannedBitmap* page) {
    std::string body = text;
    // The last colon separates the scale: "@scan.png:50" gives scale 50 and the file "scan.png".
    size_t colon = body.rfind(':');
    if (body[0] == '@') {
        // With `colon > 1`, the file name has at least one character before the scale.
        if (colon != std::string::npos && colon > 1) {
            page->displayScale = std::atoi(body.c_str() + colon + 1);
            body = body.substr(0, colon);
        }
        std::string error;
        imbrel::PageImage image;
        if (!imbrel::LoadImageFile(body.substr(1), &image, &error)) {
            std::fprintf(stderr, "ibdtool: %s: %s\n", body.c_str() + 1, error.c_str());
            return false;
        }
        page->SetImage(std::move(image));
    } else {
        int w = 0, h = 0, bits = 0, scale = 100;
        // Width, height and bits are required, and scale keeps 100 when absent: "640x480:8" gives
        // n 3, while "640x480:8:50" sets the scale to 50.
        int n = std::sscanf(body.c_str(), "%dx%d:%d:%d", &w, &h, &bits, &scale);
        if (n < 3) return false;
        page->SetImage(imbrel::PageImage::Create(w, h, bits));
        // Create may give no image for the given sizes or depth; the page is then refused.
        if (!page->HasImage()) return false;
        page->displayScale = scale;
    }
    int bpp = page->content.Image()->BitsPerPixel();
    // A depth of 1 gives 0, 8 gives 1, and any other depth gives 2.
    page->colour = bpp == 1 ? 0 : bpp == 8 ? 1 : 2;
    return true;
}

int Make(int argc, char** argv) {
    if (argc < 3) return Usage();
    imbrel::CImbrelDoc doc;
    std::string out = argv[2];
    doc.baseTitle = "Untitled";
    // Options and pages may be mixed, and pages keep their command-line order. A "--title" with no
    // text after it falls through and is reported as a bad page.
    for (int i = 3; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--compound") {
            doc.SetForm(imbrel::DocumentForm::Compound);
        } else if (arg == "--title" && i + 1 < argc) {
            doc.baseTitle = argv[++i];
        } else {
            auto page = std::make_unique<imbrel::CScannedBitmap>(100);
            if (!ParsePage(arg, page.get())) {
                std::fprintf(stderr, "ibdtool: bad page %s\n", arg.c_str());
                return 2;
            }
            doc.pages.push_back(std::move(page));
        }
    }
    std::string error;
    // No page is required; a document with zero pages is saved as is.
    if (!doc.OnSaveDocument(out, &error)) {
        std::fprintf(stderr, "ibdtool: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// Bytes outside printable ASCII as \xNN: a title is whatever the file holds,
// and raw bytes would reach the terminal as its control sequences.
std::string Printable(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        // The backslash is escaped as well, so every "\x" in the output comes from an escape: byte
        // 0x1B prints as "\x1B".
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            // "\xNN" is four characters plus the terminator, which fits in 8.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        }
    }
    return out;
}

// Takes exactly one file after "dump".
int Dump(int argc, char** argv) {
    if (argc != 3) return Usage();
    imbrel::CImbrelDoc doc;
    std::string error;
    if (!doc.OnOpenDocument(argv[2], &error)) {
        // The error goes through Printable too, since it may quote bytes from the file.
        std::fprintf(stderr, "ibdtool: %s\n", Printable(error).c_str());
        return 1;
    }
    std::printf("title=%s pages=%zu form=%s\n", Printable(doc.baseTitle).c_str(), doc.pages.size(),
                doc.Form() == imbrel::DocumentForm::Compound ? "compound" : "flat");
    for (size_t i = 0; i < doc.pages.size(); ++i) {
        const auto& p = *doc.pages[i];
        // A page without an image prints as 0x0:0.
        imbrel::SharedImage image = p.content.Image();
        std::printf("page %zu: type=%d size=%d colour=%d scale=%d resolution=%d image=%dx%d:%d\n", i + 1, p.type,
                    p.sizeIndex, p.colour, p.displayScale, p.scannedResolution, image ? image->Width() : 0,
                    image ? image->Height() : 0, image ? image->BitsPerPixel() : 0);
    }
    return 0;
}

}  // namespace

// Any other first word, or no word at all, prints the usage text with status 2.
int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    std::string command = argv[1];
    if (command == "make") return Make(argc, argv);
    if (command == "dump") return Dump(argc, argv);
    return Usage();
}
