/*
 * Builds small PDF files as strings. PageObjects writes the five objects of a one-page document.
 * AssemblePdf numbers any list of object texts from 1 and adds a classic cross-reference table
 * holding each object's byte offset. The public builders add a filler form, a signature field or a
 * hybrid layout on top of these. Each offset is the string's size just before its object is
 * appended, so offsets stay right only because text is only ever appended.
 */
#include "tools/pdfhost/sample_pdf.h"

#include <cstdio>
#include <random>
#include <vector>

#include "platform/helpers/text.h"

namespace pdfhost {
namespace {

// Objects 1 to 5: catalog, pages, page, its content and its font.
std::vector<std::string> PageObjects(int rotate, const std::string& catalogExtra, const std::string& pageExtra) {
    // /Length is taken from content.size(), so the stream's length always matches this text.
    const std::string content = "BT /F1 24 Tf 72 700 Td (Contract) Tj ET";
    return {
        "<< /Type /Catalog /Pages 2 0 R" + catalogExtra + " >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate " + std::to_string(rotate) +
            " /Contents 4 0 R" + pageExtra + " >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
}

}  // namespace

std::string AssemblePdf(const std::vector<std::string>& objects) {
    std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // The offset is taken before the append, so it points at the "N 0 obj" line itself.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    // Entry 0 is the head of the free list, so the count is one more than the objects: 5 objects
    // give "0 6" and /Size 6.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char line[32];
        // Each entry is exactly 20 bytes: a 10-digit offset, a space, "00000", a space, "n", a
        // space and a newline.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

std::string HybridSamplePdf() {
    const std::vector<std::string> objects = PageObjects(0, "", " /Resources << /Font << /F1 5 0 R >> >>");
    // Every object but the content stream goes into object stream 6.
    const int packed[] = {1, 2, 3, 5};
    std::string index;
    std::string body;
    for (int number : packed) {
        // Each index pair is "number offset", with the offset counted from the start of the body.
        // For example, object 1 is at 0 and object 2 is at the catalog's length plus 1 for its
        // newline.
        index += std::to_string(number) + " " + std::to_string(body.size()) + " ";
        body += objects[number - 1] + "\n";
    }
    std::string pdf = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::pair<int, size_t>> offsets;  // what the table maps
    auto add = [&](int number, const std::string& text) {
        // Only objects passed to add reach the classic table; objects 1, 2, 3 and 5 are left to
        // the cross-reference stream.
        offsets.push_back({number, pdf.size()});
        pdf += std::to_string(number) + " 0 obj\n" + text + "\nendobj\n";
    };
    add(4, objects[3]);
    // The body follows the index directly, so /First is the index's length and /Length covers
    // both.
    add(6, "<< /Type /ObjStm /N 4 /First " + std::to_string(index.size()) + " /Length " +
               std::to_string(index.size() + body.size()) + " >>\nstream\n" + index + body + "\nendstream");
    // Type 2, 4 bytes of object stream number, 2 of index, for 1, 2, 3 and 5.
    std::string rows;
    for (int i = 0; i < 4; ++i) rows += std::string("\x02\x00\x00\x00\x06\x00", 6) + static_cast<char>(i);
    // The offset of object 7 is taken before add appends it, so /XRefStm points at its "7 0 obj"
    // line.
    const size_t stream = pdf.size();
    // /Index [1 3 5 1] covers objects 1 to 3 and 5, the four rows built above. /W sums to 7, the
    // length of each row.
    add(7, "<< /Type /XRef /Size 8 /Index [1 3 5 1] /W [1 4 2] /Length " + std::to_string(rows.size()) +
               " >>\nstream\n" + rows + "\nendstream");
    const size_t table = pdf.size();
    pdf += "xref\n0 1\n0000000000 65535 f \n";
    for (const auto& [number, offset] : offsets) {
        char line[40];
        // Objects 4, 6 and 7 are not contiguous, so each gets its own one-entry subsection, such
        // as "4 1" followed by its offset.
        std::snprintf(line, sizeof line, "%d 1\n%010zu 00000 n \n", number, offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size 8 /Root 1 0 R /XRefStm " + std::to_string(stream) + " >>\nstartxref\n" +
           std::to_string(table) + "\n%%EOF\n";
    return pdf;
}

std::string SamplePdf(int rotate, size_t bulk) {
    std::string filler;
    if (bulk) {
        // The fixed seed makes the filler the same on every run, so bulk files can be reproduced.
        std::mt19937 random(7);
        filler.reserve(bulk + 80);
        // Each line is 79 bytes ("% ", 76 letters and a newline), so the filler can overshoot bulk
        // by up to 78 bytes, which the reserve covers. For example, bulk 100 gives two lines, 158
        // bytes.
        while (filler.size() < bulk) {
            filler += "% ";
            for (int i = 0; i < 76; ++i) filler.push_back(static_cast<char>('A' + random() % 26));
            filler += "\n";
        }
    }
    // The form is listed in the page's resources, but the content stream never draws it.
    std::vector<std::string> objects =
        PageObjects(rotate, "", std::string(" /Resources << /Font << /F1 5 0 R >>") +
                                    (bulk ? " /XObject << /Bulk 6 0 R >>" : "") + " >>");
    if (bulk) {
        objects.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Length " + std::to_string(filler.size()) +
                          " >>\nstream\n" + filler + "\nendstream");
    }
    return AssemblePdf(objects);
}

std::string SamplePdfWithField(const std::string& nameBytes, const std::string& signature) {
    std::vector<std::string> objects =
        PageObjects(0, " /AcroForm << /Fields [6 0 R] >>", " /Resources << /Font << /F1 5 0 R >> >> /Annots [6 0 R]");
    // /T is written as a hex string so that any bytes pass unchanged. The field is object 6, and
    // /V names object 7 only when a signature text is pushed as that object.
    objects.push_back("<< /Type /Annot /Subtype /Widget /FT /Sig /T <" + orvo::text::Hex(nameBytes) +
                      "> /F 4 /Rect [72 72 272 132] /P 3 0 R" + (signature.empty() ? "" : " /V 7 0 R") + " >>");
    if (!signature.empty()) objects.push_back(signature);
    return AssemblePdf(objects);
}

}  // namespace pdfhost
