// Field names as the handler hands them to the capture control: PDF text
// strings of every encoding become UTF-8.
#include <gtest/gtest.h>

#include <qpdf/QUtil.hh>

#include "pdfplugin/sources/DSHandler/pdf_text.h"

namespace {

using penvoss::PdfTextToUtf8;

// Every single byte of PDFDocEncoding decodes as qpdf decodes it, an
// undefined code as the replacement character.
TEST(PdfText, PdfDocEncodingAgreesWithQpdf) {
    for (int byte = 1; byte < 256; ++byte) {
        const std::string one(1, static_cast<char>(byte));
        bool unknown = false;
        std::string expected = QUtil::pdf_doc_to_utf8(one);
        QUtil::utf8_to_pdf_doc(expected, unknown);
        if (byte == 0x7F || byte == 0x9F || byte == 0xAD) expected = "\xEF\xBF\xBD";
        EXPECT_EQ(PdfTextToUtf8(one), expected) << "byte " << byte;
    }
}

TEST(PdfText, MarkedEncodings) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string utf8;
    };
    const Case cases[] = {
        {"latin", "Unterschrift M\xFCller", "Unterschrift M\xC3\xBCller"},
        {"utf16_cyrillic_with_nul_bytes", std::string("\xFE\xFF\x04\x1F\x04\x3E\x00\x20\x04\x4F", 10),
         "\xD0\x9F\xD0\xBE \xD1\x8F"},
        {"utf16_surrogate_pair", std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6), "\xF0\x9F\x98\x80"},
        {"utf16_lone_surrogate", std::string("\xFE\xFF\xD8\x3D\x00\x41", 6), "\xEF\xBF\xBD" "A"},
        {"utf16_odd_length", std::string("\xFE\xFF\x00\x41\x00", 5), "A\xEF\xBF\xBD"},
        {"utf16_mark_only", "\xFE\xFF", ""},
        {"utf8_with_mark", "\xEF\xBB\xBFM\xC3\xBC", "M\xC3\xBC"},
        {"utf8_mark_then_broken_byte", "\xEF\xBB\xBF\xC3", "\xEF\xBF\xBD"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(PdfTextToUtf8(c.bytes), c.utf8) << c.name;
}

}  // namespace
