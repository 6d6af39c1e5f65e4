// Signing and validating PDF files through a loaded plug-in's handler, the
// way the viewer does: the handler gives properties, an image and a value;
// the viewer appends the signature to the file as an incremental update,
// digests the signed bytes and stores the value.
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

// 0 signed, 1 cancelled (no file written), 2 failure (no file written).
int SignFile(const std::string& in, const std::string& out, const SignOptions& options);

// ValidateFile's exit statuses.
enum ValidateStatus {
    // Every signature of the file validates, and nothing but later
    // signatures was appended after any of them.
    kValidateAllValid = 0,
    // At least one does not (changed bytes, a lying byte range or
    // dictionary, a foreign value).
    kValidateNotValid = 1,
    kValidateFailed = 2,    // the file cannot be read, or there is no handler
    kValidateUnsigned = 3,  // the file holds no signature
    // Every signature validates, but after one of them the file was changed
    // by more than a later signature.
    kValidateChangedAfterSigning = 4,
};
// Says each signature's outcome and returns a ValidateStatus.
int ValidateFile(const std::string& path);

}  // namespace pdfhost
