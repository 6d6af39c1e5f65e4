/*
 * Opens one file with qpdf and maps its pages and objects to what plug-ins get. Page and PageTurn
 * look pages up by 1-based number. Hand records each object it passes out in handed_, so that Take
 * can find the object again from the pair; handed_ only grows, so every pair stays good as long as
 * the Document lives.
 */
#include "tools/pdfhost/pdf_document.h"

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

namespace pdfhost {
namespace {
constexpr uint32_t kCosTag = 0x436F7300;  // "Cos\0"
}

std::unique_ptr<Document> Document::Open(const std::string& path, std::string* error) {
    std::unique_ptr<Document> document(new Document());
    document->pdf_ = std::make_unique<QPDF>();
    try {
        document->pdf_->processFile(path.c_str());
    } catch (const std::exception& e) {
        *error = e.what();
        return nullptr;
    }
    return document;
}

int Document::PageCount() {
    return static_cast<int>(QPDFPageDocumentHelper(*pdf_).getAllPages().size());
}

QPDFObjectHandle Document::Page(int page) {
    auto pages = QPDFPageDocumentHelper(*pdf_).getAllPages();
    // Pages count from 1; 0 or a number past the end gives a null object, which PageTurn reads as
    // no turn.
    if (page < 1 || page > static_cast<int>(pages.size())) return QPDFObjectHandle::newNull();
    return pages[page - 1].getObjectHandle();
}

int Document::PageTurn(int page) {
    QPDFObjectHandle object = Page(page);
    if (object.isNull()) return 0;
    QPDFObjectHandle rotate = QPDFPageObjectHelper(object).getAttribute("/Rotate", false);
    if (!rotate.isInteger()) return 0;
    // C++ % keeps the sign, so -90 stays -90 and becomes 270, while 450 becomes 90.
    const long long degrees = rotate.getIntValue() % 360;
    return static_cast<int>(degrees < 0 ? degrees + 360 : degrees);
}

int Document::PageRotation(int page) {
    const int turn = PageTurn(page);
    // For example, a /Rotate of 45 is a turn of 45 but a rotation of 0.
    return turn % 90 == 0 ? turn : 0;
}

PvCosObj Document::Hand(QPDFObjectHandle object) {
    // A null object gets all-ones words, which Take rejects because b is not the tag.
    if (object.isNull()) return {0xFFFFFFFFu, 0xFFFFFFFFu};
    // Every call appends, even for an object handed out before, so one object can hold several
    // indexes.
    handed_.push_back(object);
    return {static_cast<uint32_t>(handed_.size() - 1), kCosTag};
}

QPDFObjectHandle Document::Take(PvCosObj obj) const {
    if (obj.b != kCosTag || obj.a >= handed_.size()) return QPDFObjectHandle::newNull();
    return handed_[obj.a];
}

}  // namespace pdfhost
