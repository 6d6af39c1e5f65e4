// Signing and validating PDF files through a loaded plug-in's handler, the
// way the viewer does: the handler gives properties, an image and a value;
// the viewer writes the file, digests it and stores the value.
#pragma once

#include <string>

namespace pdfhost {

struct SignOptions {
    std::string field = "Signature1";
    int page = 1;
    double rect[4] = {72, 72, 272, 132};  // left, bottom, right, top in points
    bool unnamed = false;                  // a new field without /T
    bool valueTwice = false;               // ask for the value a second time and say its size
};

// 0 signed, 1 cancelled (no file written), 2 failure.
int SignFile(const std::string& in, const std::string& out, const SignOptions& options);
// 0 when the file could be read; each signature's outcome is said.
int ValidateFile(const std::string& path);

}  // namespace pdfhost
