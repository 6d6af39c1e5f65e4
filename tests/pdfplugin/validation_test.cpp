// What validation vouches for: a signature whose own dictionary, range and
// gap are not what it signed is not valid, however its digest compares; a
// later signature after it is no change, anything else appended is.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>

#include "pad_signing.h"
#include "pdfhost_runner.h"
#include "support/test_env.h"

namespace pdfplugin_test {
namespace {

using orvo::test::ReadFile;
using orvo::test::RunProgram;
using orvo::test::WriteFile;

// The byte range a signing said: first piece's length, second's start and length.
struct Range {
    long long first = 0;
    long long second = 0;
    long long length = 0;
};

Range SaidRange(const HostRun& sign) {
    Range range;
    const auto said = sign.Starting("byte range 0 ");
    if (said.size() == 1) std::sscanf(said[0].c_str(), "byte range 0 %lld %lld %lld", &range.first, &range.second, &range.length);
    return range;
}

// Where the object holding byte `at` begins ("N 0 obj"), and its number.
std::pair<size_t, int> ObjectHolding(const std::string& bytes, size_t at) {
    const size_t obj = bytes.rfind(" 0 obj", at);
    const size_t begin = bytes.rfind('\n', obj) + 1;
    return {begin, std::atoi(bytes.c_str() + begin)};
}

// The text between "N 0 obj" and "endobj" of the last object numbered `id`.
std::string LastObjectBody(const std::string& bytes, int id) {
    const size_t begin = bytes.rfind("\n" + std::to_string(id) + " 0 obj\n") + std::to_string(id).size() + 8;
    return bytes.substr(begin, bytes.find("\nendobj", begin) - begin);
}

class Forgeries : public PadSigning {
protected:
    // A value the handler gives for the SHA-1 of `covered`, from a capture
    // of the fixture's pad: what a signer would have stored over those bytes.
    std::string ValueFor(const std::string& covered) {
        const std::string path = folder_ + "/covered";
        WriteFile(path, covered);
        std::string sum;
        EXPECT_EQ(RunProgram({"sha1sum", path}, &sum), 0);
        const HostRun run = RunHost(LoadAndInit("", TablesPath("full")) + "call 60 default record\ncall 68 default " +
                                    "record digest=" + sum.substr(0, 40) + "\nunload\n");
        const auto answers = run.CallAnswers();
        const size_t value = answers.size() == 2 ? answers[1].find(" value ") : std::string::npos;
        EXPECT_NE(value, std::string::npos) << run.Text();
        return value == std::string::npos ? "" : answers[1].substr(value + 7);
    }

    // `bytes` whose last signature covers [start1, start1 + length1) and
    // [start2, end of file) and holds a genuine value for those bytes, put
    // at the start of the gap.
    std::string Resigned(std::string bytes, long long start1, long long length1, long long start2) {
        SetRange(bytes, ObjectHolding(bytes, static_cast<size_t>(start1 + length1)).first,
                 {start1, length1, start2, static_cast<long long>(bytes.size()) - start2});
        const std::string hex =
            ValueFor(bytes.substr(static_cast<size_t>(start1), static_cast<size_t>(length1)) +
                     bytes.substr(static_cast<size_t>(start2)));
        const size_t gap = static_cast<size_t>(start1 + length1);
        EXPECT_EQ(bytes[gap], '<');
        bytes.replace(gap + 1, hex.size(), hex);
        return bytes;
    }
};

// The gap widened and filled with the old value, a new page and its
// content, a copy of the signature's dictionary whose range moves the
// signed tail to the file's end, and a cross-reference section exactly
// where the signed tail's "startxref" points: every signed byte is kept,
// and readers find the new page and the copy.
std::string Wrapped(const std::string& bytes, const Range& range) {
    const size_t a = static_cast<size_t>(range.first);
    const size_t b = static_cast<size_t>(range.second);
    const auto [sigBegin, sigId] = ObjectHolding(bytes, a);
    const size_t sigEnd = bytes.find("endobj", b) + 7;
    const size_t table = static_cast<size_t>(std::atoll(bytes.c_str() + bytes.rfind("startxref") + 9));
    // The update's own table: its entries and its trailer.
    std::map<int, long long> entries;
    size_t at = table + 5;
    while (bytes.compare(at, 7, "trailer") != 0) {
        const int first = std::atoi(bytes.c_str() + at);
        const int count = std::atoi(bytes.c_str() + bytes.find(' ', at) + 1);
        at = bytes.find('\n', at) + 1;
        for (int i = 0; i < count; ++i, at += 20) entries[first + i] = std::atoll(bytes.c_str() + at);
    }
    std::string trailer = bytes.substr(at, bytes.find("startxref", at) - at);
    const size_t sizeAt = trailer.find("/Size ") + 6;
    const int contentId = std::atoi(trailer.c_str() + sizeAt);
    trailer.replace(sizeAt, std::to_string(contentId).size(), std::to_string(contentId + 1));

    std::string page = "3 0 obj\n" + LastObjectBody(bytes, 3) + "\nendobj\n";
    page.replace(page.find("/Contents 4 0 R"), 15, "/Contents " + std::to_string(contentId) + " 0 R");
    const std::string drawn = "BT /F1 24 Tf 72 700 Td (Contract void) Tj ET";
    const std::string content = std::to_string(contentId) + " 0 obj\n<< /Length " + std::to_string(drawn.size()) +
                                " >>\nstream\n" + drawn + "\nendstream\nendobj\n";
    std::string copy = bytes.substr(sigBegin, sigEnd - sigBegin);

    entries[3] = entries[sigId] = entries[contentId] = 0;
    auto section = [&] {
        std::string text = "xref\n";
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            text += std::to_string(it->first) + " 1\n";
            char line[32];
            std::snprintf(line, sizeof line, "%010lld 00000 n \n", it->second);
            text += line;
        }
        return text + trailer;
    };
    const std::string padding(table - b, '\n');
    const size_t pageAt = table + section().size();
    const size_t contentAt = pageAt + page.size();
    const size_t copyAt = contentAt + content.size();
    const size_t gapEnd = copyAt + copy.size();
    const long long shift = static_cast<long long>(gapEnd - b);
    for (auto& [id, offset] : entries) {
        if (offset >= static_cast<long long>(b)) offset += shift;
    }
    entries[3] = static_cast<long long>(pageAt);
    entries[sigId] = static_cast<long long>(copyAt);
    entries[contentId] = static_cast<long long>(contentAt);
    SetRange(copy, 0, {0, range.first, static_cast<long long>(gapEnd), range.length});
    return bytes.substr(0, b) + padding + section() + page + content + copy + bytes.substr(b);
}

// Each forgery keeps a digest the handler accepts, and each is refused for
// what it did to the signature's place.
TEST_F(Forgeries, AreNotValidAndSayWhy) {
    const std::string out = folder_ + "/signed.pdf";
    const HostRun sign = Sign("", MakePdf(folder_, 0), out);
    ASSERT_EQ(sign.status, 0) << sign.Text();
    const std::string bytes = ReadFile(out);
    const Range range = SaidRange(sign);
    ASSERT_GT(range.first, 0) << sign.Text();
    const auto [sigBegin, sigId] = ObjectHolding(bytes, static_cast<size_t>(range.first));
    std::string forgedReason = LastObjectBody(bytes, sigId);
    forgedReason.replace(forgedReason.find("/Reason (Approved)"), 18, "/Reason (Withdrawn)");
    const struct {
        const char* name;
        std::string forged;
        const char* why;
    } cases[] = {
        {"wrapped", Wrapped(bytes, range), "its dictionary lies outside the bytes it signs"},
        {"gap_one_byte_wider", Resigned(bytes, 0, range.first, range.second + 1),
         "the bytes it leaves out hold more than its /Contents value"},
        {"range_after_the_first_byte", Resigned(bytes, 1, range.first - 1, range.second),
         "its byte range does not begin at the file's first byte"},
        {"dictionary_replaced_later", AppendUpdate(bytes, sigId, forgedReason),
         "its dictionary lies outside the bytes it signs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder_ + "/" + c.name + ".pdf";
        WriteFile(path, c.forged);
        std::string check;
        EXPECT_EQ(RunProgram({"qpdf", "--check", path}, &check), 0) << check;
        const HostRun valid = Validate("", path);
        EXPECT_EQ(valid.status, 1) << valid.Text();
        EXPECT_TRUE(valid.Has(std::string("signature Signature1 not valid: ") + c.why)) << valid.Text();
        EXPECT_TRUE(valid.Has("signatures 1 valid 0")) << valid.Text();
    }
}

// A form with two empty signature fields, each its own widget.
std::string TwoEmptyFields(const std::string& folder) {
    const std::string path = folder + "/fields.pdf";
    WriteFile(path, PdfWithForm("/AcroForm << /Fields [6 0 R 7 0 R] >>", "/Annots [6 0 R 7 0 R]",
                                {"<< /Type /Annot /Subtype /Widget /FT /Sig /T (Signature1) /F 4 "
                                 "/Rect [72 72 272 132] /P 3 0 R >>",
                                 "<< /Type /Annot /Subtype /Widget /FT /Sig /T (Second) /F 4 "
                                 "/Rect [300 72 500 132] /P 3 0 R >>"}));
    return path;
}

std::string Packed(const std::string& folder) {
    const std::string packed = folder + "/packed.pdf";
    return RunProgram({"qpdf", "--object-streams=generate", MakePdf(folder, 0), packed}) == 0 ? packed : "";
}

// A second signature is appended as an update: the first file's bytes stay
// a prefix of the second, both signatures validate, and the first sees
// only a later signature after it; also when the file keeps its objects
// and cross-references in streams, and when the second signs a field that
// was there, empty, when the first was made.
TEST_F(PadSigning, LaterSignatureIsNoChange) {
    const struct {
        const char* name;
        std::function<std::string(const std::string&)> make;
    } cases[] = {
        {"new_field", [](const std::string& folder) { return MakePdf(folder, 0); }},
        {"streams", Packed},
        {"empty_field", TwoEmptyFields},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = c.make(folder_);
        const std::string once = folder_ + "/once.pdf";
        const std::string twice = folder_ + "/twice.pdf";
        ASSERT_EQ(Sign("", in, once).status, 0);
        const HostRun second =
            RunPdfhost({"sign", PluginPath(""), TablesPath("full"), once, twice, "--field", "Second"});
        ASSERT_EQ(second.status, 0) << second.Text();
        const std::string first = ReadFile(once);
        const std::string both = ReadFile(twice);
        ASSERT_GT(both.size(), first.size());
        EXPECT_EQ(both.compare(0, first.size(), first), 0);
        EXPECT_NE(both.find("/Prev ", first.size()), std::string::npos);

        std::string check;
        EXPECT_EQ(RunProgram({"qpdf", "--check", twice}, &check), 0) << check;
        std::string drawn;
        EXPECT_EQ(RunProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=nullpage", twice}, &drawn), 0)
            << drawn;
        EXPECT_EQ(drawn.find("rror"), std::string::npos) << drawn;
        std::string listed;
        RunProgram({"pdfsig", twice}, &listed);
        EXPECT_NE(listed.find("Signature #1:\n  - Signature Field Name: Signature1"), std::string::npos) << listed;
        EXPECT_NE(listed.find("Signature #2:\n  - Signature Field Name: Second"), std::string::npos) << listed;

        const HostRun valid = Validate("", twice);
        EXPECT_EQ(valid.status, 0) << valid.Text();
        const auto firstRanges = valid.Starting("signature Signature1 ranges ");
        ASSERT_EQ(firstRanges.size(), 1u) << valid.Text();
        EXPECT_NE(firstRanges[0].find(" earlier revision"), std::string::npos) << firstRanges[0];
        EXPECT_TRUE(valid.Has("signature Signature1 valid, later revisions add signatures only")) << valid.Text();
        EXPECT_TRUE(valid.Has("signature Second valid")) << valid.Text();
        EXPECT_TRUE(valid.Has("signatures 2 valid 2")) << valid.Text();
    }
}

// A form with a filled text field beside the signature field.
std::string TextField(const std::string& folder) {
    const std::string path = folder + "/text.pdf";
    WriteFile(path, PdfWithForm("/AcroForm << /Fields [6 0 R 7 0 R] >>", "/Annots [6 0 R 7 0 R]",
                                {"<< /Type /Annot /Subtype /Widget /FT /Tx /T (Name) /V (Jane Roe) /F 4 "
                                 "/Rect [72 300 272 330] /P 3 0 R >>",
                                 "<< /Type /Annot /Subtype /Widget /FT /Sig /T (Signature1) /F 4 "
                                 "/Rect [72 72 272 132] /P 3 0 R >>"}));
    return path;
}

std::string ContentReplaced(const std::string& bytes) {
    const std::string drawn = "BT /F1 24 Tf 72 700 Td (Contract void) Tj ET";
    return AppendUpdate(bytes, 4, "<< /Length " + std::to_string(drawn.size()) + " >>\nstream\n" + drawn +
                                      "\nendstream");
}

// A new signature field, filled, whose kid is a text field of its own with
// a value, in one update: the form lists the signature field and, with
// `onPage`, the page shows the kid.
std::function<std::string(const std::string&)> TextFieldUnderNewSignatureField(bool onPage) {
    return [onPage](const std::string& bytes) {
        std::string catalog = LastObjectBody(bytes, 1);
        catalog.insert(catalog.find("/Fields [") + 9, "40 0 R ");
        std::map<int, std::string> objects = {
            {1, catalog},
            {40, "<< /FT /Sig /T (Third) /V << >> /Kids [41 0 R] >>"},
            {41, "<< /Type /Annot /Subtype /Widget /T (Amount) /FT /Tx /V (1000000) /F 4 "
                 "/Rect [300 300 500 330] /P 3 0 R /Parent 40 0 R >>"},
        };
        if (onPage) {
            std::string page = LastObjectBody(bytes, 3);
            page.insert(page.find("/Annots [") + 9, "41 0 R ");
            objects[3] = page;
        }
        return AppendUpdate(bytes, objects);
    };
}

// Whatever an update after a signature does beyond adding a signature is
// a change: the signature stays valid for what it signed, its line names
// what changed, and the file's status says changed after signing.
TEST_F(PadSigning, ChangeAfterSigningIsNamed) {
    const std::function<std::string(const std::string&)> sample = [](const std::string& folder) {
        return MakePdf(folder, 0);
    };
    const struct {
        const char* name;
        std::function<std::string(const std::string&)> make;
        std::function<std::string(const std::string&)> change;
        bool signAgain;
        const char* named;
    } cases[] = {
        {"page_contents_replaced", sample, ContentReplaced, false, "contents of page 1 (object 4): its data"},
        {"page_replaced", sample,
         [](const std::string& bytes) {
             std::string page = LastObjectBody(bytes, 3);
             page.insert(page.find("/Contents"), "/CropBox [0 0 300 300] ");
             return AppendUpdate(bytes, 3, page);
         },
         false, "page 1 (object 3): /CropBox"},
        {"field_value_changed", TextField,
         [](const std::string& bytes) {
             std::string field = LastObjectBody(bytes, 6);
             field.replace(field.find("(Jane Roe)"), 10, "(John Doe)");
             return AppendUpdate(bytes, 6, field);
         },
         false, "field Name (object 6): /V"},
        {"object_removed", sample, [](const std::string& bytes) { return AppendUpdate(bytes, 5, ""); }, false,
         "object 5 removed"},
        {"bytes_appended", sample, [](const std::string& bytes) { return bytes + "% a comment after the end\n"; },
         false, "26 bytes after it that are no update"},
        {"signed_again_after_a_change", sample, ContentReplaced, true, "contents of page 1 (object 4): its data"},
        {"text_field_under_a_new_signature_field", TwoEmptyFields, TextFieldUnderNewSignatureField(true), false,
         "page 1 (object 3): /Annots; field Third.Amount (object 41) added, which holds no signature"},
        {"text_field_under_a_new_signature_field_on_no_page", TwoEmptyFields, TextFieldUnderNewSignatureField(false),
         false, "field Third.Amount (object 41) added, which holds no signature"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = folder_ + "/signed.pdf";
        ASSERT_EQ(Sign("", c.make(folder_), out).status, 0);
        const std::string changed = folder_ + "/changed.pdf";
        WriteFile(changed, c.change(ReadFile(out)));
        std::string validated = changed;
        if (c.signAgain) {
            validated = folder_ + "/countersigned.pdf";
            const HostRun again =
                RunPdfhost({"sign", PluginPath(""), TablesPath("full"), changed, validated, "--field", "Second"});
            ASSERT_EQ(again.status, 0) << again.Text();
        }
        const HostRun valid = Validate("", validated);
        EXPECT_EQ(valid.status, 4) << valid.Text();
        EXPECT_TRUE(valid.Has(std::string("signature Signature1 valid, changed after signing: ") + c.named))
            << valid.Text();
        if (c.signAgain) {
            EXPECT_TRUE(valid.Has("signature Second valid")) << valid.Text();
            EXPECT_TRUE(valid.Has("signatures 2 valid 2 changed after signing 1")) << valid.Text();
        } else {
            EXPECT_TRUE(valid.Has("signatures 1 valid 1 changed after signing 1")) << valid.Text();
        }
    }
}

}  // namespace
}  // namespace pdfplugin_test
