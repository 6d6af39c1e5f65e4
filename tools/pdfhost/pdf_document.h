// A PDF file the stand-in viewer has open, through qpdf. Cos objects are
// handed out as two words: an index into this document's handle list and a
// tag, so a stale or foreign pair is recognised instead of followed.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "platform/pdfviewer/types.h"

namespace pdfhost {

class Document {
public:
    // Null with the reason in *error when the file is no PDF qpdf can read.
    static std::unique_ptr<Document> Open(const std::string& path, std::string* error);

    QPDF& Pdf() { return *pdf_; }
    int PageCount();
    // Degrees, 0 to 270, inherited from the page tree like any viewer does;
    // a turn that is no multiple of 90 is invalid and counts as 0.
    int PageRotation(int page);
    // The page's /Rotate as the file holds it (inherited), 0 to 359.
    int PageTurn(int page);
    QPDFObjectHandle Page(int page);

    PvCosObj Hand(QPDFObjectHandle object);
    // The object behind a pair this document handed out; null object otherwise.
    QPDFObjectHandle Take(PvCosObj obj) const;

    PvDoc Handle() { return reinterpret_cast<PvDoc>(this); }
    PvCosDoc CosHandle() { return reinterpret_cast<PvCosDoc>(this); }

private:
    Document() = default;
    std::unique_ptr<QPDF> pdf_;
    std::vector<QPDFObjectHandle> handed_;
};

}  // namespace pdfhost
