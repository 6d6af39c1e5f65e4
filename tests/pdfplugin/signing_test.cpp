// Signing a real PDF through the stand-in viewer with the scripted pad, and
// validating it back; the files are checked with qpdf and poppler.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>

#include "pad_signing.h"
#include "pdfhost_runner.h"
#include "platform/com/pad_ids.h"
#include "platform/com/variant.h"
#include "support/test_env.h"
#include "tools/pdfhost/sample_pdf.h"

namespace pdfplugin_test {
namespace {

using orvo::test::FileExists;
using orvo::test::MakeTempFolder;
using orvo::test::ReadFile;
using orvo::test::RunProgram;
using orvo::test::WriteFile;

// The sign output reports "byte range 0 first second length". second+length must equal the file
// size, so the second range runs to the end. The bytes at first and at second-1 must be '<' and
// '>', so the gap holds exactly the bracketed value. For first 800 and second 1800, the value
// fills bytes 800 to 1799.
TEST_F(PadSigning, SignedFileIsWholeAndValidatesUntilABytesChanges) {
    const std::string in = MakePdf(folder_, 0);
    const std::string out = folder_ + "/signed.pdf";
    const HostRun sign = Sign("", in, out);
    ASSERT_EQ(sign.status, 0) << sign.Text();
    EXPECT_TRUE(sign.Has("properties 1 result 2")) << sign.Text();
    EXPECT_TRUE(sign.Has("certificate 1002 bytes")) << sign.Text();
    EXPECT_TRUE(sign.Has("modal begin") && sign.Has("modal end")) << sign.Text();

    std::string check;
    EXPECT_EQ(RunProgram({"qpdf", "--check", out}, &check), 0) << check;
    std::string listed;
    RunProgram({"pdfsig", out}, &listed);
    EXPECT_NE(listed.find("Signature Field Name: Signature1"), std::string::npos) << listed;
    const std::string bytes = ReadFile(out);
    const auto ranges = sign.Starting("byte range 0 ");
    ASSERT_EQ(ranges.size(), 1u);
    long long first = 0, second = 0, length = 0;
    // Fields that sscanf cannot parse stay 0, which then fails the checks below rather than
    // reading garbage.
    std::sscanf(ranges[0].c_str(), "byte range 0 %lld %lld %lld", &first, &second, &length);
    EXPECT_EQ(second + length, static_cast<long long>(bytes.size()));
    EXPECT_EQ(bytes[first], '<');
    EXPECT_EQ(bytes[second - 1], '>');
    // pdfsig lists the two ranges as [0 - first] and [second - file size]; the test requires
    // exactly this form.
    EXPECT_NE(listed.find("[0 - " + std::to_string(first) + "], [" + std::to_string(second) + " - " +
                          std::to_string(bytes.size()) + "]"),
              std::string::npos)
        << listed;
    EXPECT_NE(bytes.find("/Filter /Viewer.VezEdoz"), std::string::npos);
    EXPECT_NE(bytes.find("/Reason (Approved)"), std::string::npos);

    const HostRun valid = Validate("", out);
    ASSERT_EQ(valid.status, 0) << valid.Text();
    EXPECT_TRUE(valid.Has("validate 1 result digest=7 id=4 trustFlags=65535")) << valid.Text();
    EXPECT_TRUE(valid.Has("signature Signature1 valid")) << valid.Text();
    EXPECT_TRUE(valid.Has("text 9 \"PenvossPlus Signature\"")) << valid.Text();
    EXPECT_TRUE(valid.Has("atom \"VezEdoz Signature Valid\"")) << valid.Text();
    EXPECT_TRUE(valid.Has("mark \"% DSDoubleValid\" box 0 0 963.5794830322265625 1000")) << valid.Text();
    EXPECT_TRUE(valid.Has("text 8 \"The PenvossPlus Signature is Valid.\"")) << valid.Text();

    // One byte of the header's binary comment changed, inside the first signed range.
    std::string changed = bytes;
    // This asserts that index 9 is the '%' that opens the header's binary comment, which places
    // byte 11 inside that comment and inside the first signed range [0, first).
    ASSERT_EQ(changed[9], '%');
    // Flipping the lowest bit changes one covered byte and no offset, so only the digest can tell
    // the files apart.
    changed[11] = static_cast<char>(changed[11] ^ 0x01);
    const std::string tampered = folder_ + "/tampered.pdf";
    WriteFile(tampered, changed);
    const HostRun invalid = Validate("", tampered);
    // Status 1 means a signature that is not valid; the unsigned file below gets 3.
    EXPECT_EQ(invalid.status, 1) << invalid.Text();
    EXPECT_TRUE(invalid.Has("validate 1 result empty")) << invalid.Text();
    EXPECT_TRUE(invalid.Starting("text 8").empty()) << invalid.Text();
    EXPECT_TRUE(invalid.Has("text 10 \"PenvossPlus Signature\"")) << invalid.Text();
    EXPECT_TRUE(invalid.Has("signature Signature1 not valid")) << invalid.Text();
    EXPECT_TRUE(invalid.Has("atom \"VezEdoz Signature Unknown\"")) << invalid.Text();
    EXPECT_TRUE(invalid.Has("mark \"% DSUnknown\" box 0 0 99 99")) << invalid.Text();

    // MakePdf overwrites in.pdf with a fresh unsigned copy, so this validates a file that has no
    // signature at all.
    const HostRun unsigned_ = Validate("", MakePdf(folder_, 0));
    EXPECT_EQ(unsigned_.status, 3) << unsigned_.Text();
    EXPECT_TRUE(unsigned_.Has("signatures 0 valid 0")) << unsigned_.Text();
}

// Dark pixels of page 1 (rendered at 72 dpi) inside the field at 72 72 272
// 132 and below the page's line of text outside it; -1 when it cannot be drawn.
std::pair<int, int> InkOnPage(const std::string& pdf, const std::string& folder) {
    // Renders page 1 only, in gray, into folder/page-1.pgm. A failed render gives -1, which fails
    // any check of inside > 20.
    std::string ignored;
    if (RunProgram({"pdftoppm", "-r", "72", "-gray", "-f", "1", "-l", "1", pdf, folder + "/page"}, &ignored) != 0) {
        return {-1, -1};
    }
    const std::string pgm = ReadFile(folder + "/page-1.pgm");
    std::istringstream header(pgm);
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    // A binary PGM header is magic, width, height and maximum value. The single get() skips the
    // one whitespace byte before the raster.
    header >> magic >> width >> height >> maxValue;
    header.get();
    const std::string pixels = pgm.substr(static_cast<size_t>(header.tellg()));
    // A raster of any other size than width*height bytes is treated as unreadable.
    if (pixels.size() != static_cast<size_t>(width) * height) return {-1, -1};
    int inside = 0, nearby = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Pixels of 128 and above are light and are skipped. At 72 dpi, one pixel is one
            // point.
            if (static_cast<uint8_t>(pixels[y * width + x]) >= 128) continue;
            // Rows count from the top of a 792-point page, so the field's y range of 72 to 132
            // maps to rows 660 to 719, and x maps straight across.
            const bool inField = x >= 72 && x < 272 && y >= 792 - 132 && y < 792 - 72;
            // Rows past 142, that is PDF y below 650, lie below the line of text. Dark pixels
            // there outside the field count as nearby.
            const bool belowText = y > 792 - 650;
            if (inField) ++inside;
            else if (belowText) ++nearby;
        }
    }
    return {inside, nearby};
}

// At least 21 dark pixels must fall in the field, and none may fall below the text outside it.
TEST_F(PadSigning, InkShowsInsideTheField) {
    const std::string out = folder_ + "/signed.pdf";
    ASSERT_EQ(Sign("", MakePdf(folder_, 0), out).status, 0);
    const auto [inside, nearby] = InkOnPage(out, folder_);
    EXPECT_GT(inside, 20);
    EXPECT_EQ(nearby, 0);
}

TEST_F(PadSigning, CancelledCaptureWritesNoFile) {
    // The script now only cancels, so the default strokes are gone.
    Script("capture = cancel\n");
    const std::string out = folder_ + "/signed.pdf";
    const HostRun sign = Sign("", MakePdf(folder_, 0), out);
    EXPECT_EQ(sign.status, 1) << sign.Text();
    EXPECT_TRUE(sign.Has("properties 1 result 0")) << sign.Text();
    EXPECT_FALSE(FileExists(out));
    // The capture is still asked, and its answer is false; the pad is never created afterwards.
    EXPECT_TRUE(InOrder(Record(), {"capture call 9", "capture call 4 -> BOOL false"})) << Joined(Record());
    EXPECT_FALSE(InOrder(Record(), {"pad created"}));
}

// One signing and one validation in a row append to the same record, so the expected list runs
// through the capture calls and then three pad sessions in the order load, value, validate.
// Entries are prefixes, so "pad put 49 BSTR" matches any string that follows.
TEST_F(PadSigning, PadCallsFollowLoadValueAndValidate) {
    const std::string out = folder_ + "/signed.pdf";
    ASSERT_EQ(Sign("", MakePdf(folder_, 0), out).status, 0);
    ASSERT_EQ(Validate("", out).status, 0);
    const std::vector<std::string> record = Record();
    EXPECT_TRUE(InOrder(record, {
                                    "capture call 9 BSTR \"Signature1\"", "capture call 4 -> BOOL true",
                                    "capture call 3", "capture call 8 -> BSTR \"further\"",
                                    "capture call 5 -> BSTR \"Approved\"",
                                    // load
                                    "pad created", "pad put 27 I2 0", "pad put 49 BSTR", "pad put 27 I2 1",
                                    "pad put 57 secret of 16 characters", "pad put 17 I2 1", "pad get 49",
                                    "pad call 92", "pad put 2 I4 200", "pad put 3 I4 60", "pad put 4 I2 4",
                                    "pad put 32 I2 5", "pad put 30 I2 50", "pad put 31 I2 50", "pad put 35 I2 2",
                                    "pad call 97",
                                    // value
                                    "pad created", "pad put 57 secret of 16 characters", "pad put 27 I2 1",
                                    "pad put 17 I2 1", "pad put 49 BSTR", "pad put 57 secret of 40 characters",
                                    "pad get 49", "pad call 70 -> I2 1",
                                    // validate
                                    "pad created", "pad put 57 secret of 40 characters", "pad put 27 I2 1",
                                    "pad put 17 I2 1", "pad put 49 BSTR", "pad call 70 -> I2 1",
                                }))
        << Joined(record);
    // An unrotated page gets no put of 29; the rotated cases below expect one.
    EXPECT_FALSE(InOrder(record, {"pad put 29"})) << Joined(record);
}

// Each `said` line may appear anywhere in pdfhost's output; the `recorded` lines must appear in
// the record in this order, with others allowed between them.
struct SettingsCase {
    const char* name;
    const char* ini;
    int rotate;
    std::vector<std::string> said;
    std::vector<std::string> recorded;  // in order
};

class PadSettingsAndRotation : public PadSigning, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(PadSettingsAndRotation, ChangeWhatThePadIsTold) {
    const SettingsCase& c = GetParam();
    // An empty ini leaves the settings file unwritten, so the defaults apply.
    if (*c.ini) Settings(c.ini);
    const HostRun sign = Sign("", MakePdf(folder_, c.rotate), folder_ + "/signed.pdf");
    ASSERT_EQ(sign.status, 0) << sign.Text();
    for (const std::string& line : c.said) EXPECT_TRUE(sign.Has(line)) << line << "\n" << sign.Text();
    EXPECT_TRUE(InOrder(Record(), c.recorded)) << Joined(Record());
}

// The compression_negative case writes the section and key in lower case, with blanks around '='.
// It expects the same put 17 of 1 as compression_zero and the defaults. Rotations of 90 and 270
// swap the image to 60x200. Each rotated case ends with a put 29 of 0 after the one carrying the
// angle.
INSTANTIATE_TEST_SUITE_P(
    Cases, PadSettingsAndRotation,
    ::testing::Values(
        SettingsCase{"defaults", "", 0, {"properties 1 result 2", "image xobject 200x60"},
                     {"pad put 17 I2 1", "pad put 4 I2 4", "pad put 32 I2 5", "pad put 30 I2 50", "pad put 31 I2 50"}},
        SettingsCase{"save_as_off", "[PenvossPdf]\nSaveAs=0\n", 0, {"properties 1 result 1"}, {}},
        SettingsCase{"compression_zero", "[PenvossPdf]\nCompressionMode=0\n", 0, {}, {"pad put 17 I2 1"}},
        SettingsCase{"compression_negative", "[penvosspdf]\ncompressionmode = -3\n", 0, {}, {"pad put 17 I2 1"}},
        SettingsCase{"compression_three", "[PenvossPdf]\nCompressionMode=3\n", 0, {}, {"pad put 17 I2 3"}},
        SettingsCase{"pen_and_justify", "[PenvossPdf]\nPdfPenWidth=7\n[Justify]\nJustifyX=5\nJustifyY=6\nJustifyMode=2\n",
                     0, {}, {"pad put 4 I2 7", "pad put 32 I2 2", "pad put 30 I2 5", "pad put 31 I2 6"}},
        SettingsCase{"rotated_90", "", 90, {"view page 1 rotation 90", "image xobject 60x200"},
                     {"pad put 29 I2 90", "pad put 2 I4 200", "pad put 3 I4 60", "pad call 97",
                      "pad put 55 BOOL false", "pad put 29 I2 0"}},
        SettingsCase{"rotated_180", "", 180, {"image xobject 200x60"},
                     {"pad put 29 I2 180", "pad call 97", "pad put 55 BOOL false", "pad put 29 I2 0"}},
        SettingsCase{"rotated_270", "", 270, {"image xobject 60x200"}, {"pad put 29 I2 270", "pad put 29 I2 0"}}),
    [](const auto& info) { return std::string(info.param.name); });

// certificate is the byte count that pdfhost reports. fieldName says whether the build makes
// capture calls 9, 5 and 8 and writes /Reason. validityAtom says whether validation prints any
// "atom " line.
struct BuildSignCase {
    const char* build;
    const char* certificate;
    bool fieldName;
    bool validityAtom;
};

class OlderBuildsSign : public PadSigning, public ::testing::WithParamInterface<BuildSignCase> {};

TEST_P(OlderBuildsSign, SignAndValidateAsTheirRowsSay) {
    const BuildSignCase& c = GetParam();
    const std::string out = folder_ + "/signed.pdf";
    const HostRun sign = Sign(c.build, MakePdf(folder_, 0), out);
    ASSERT_EQ(sign.status, 0) << sign.Text();
    EXPECT_TRUE(sign.Has(std::string("certificate ") + c.certificate + " bytes")) << sign.Text();
    const std::vector<std::string> record = Record();
    // Each call is checked on its own, so a build either makes all three calls or none of them.
    EXPECT_EQ(InOrder(record, {"capture call 9"}), c.fieldName) << Joined(record);
    EXPECT_EQ(InOrder(record, {"capture call 5"}), c.fieldName) << Joined(record);
    EXPECT_EQ(InOrder(record, {"capture call 8"}), c.fieldName) << Joined(record);
    EXPECT_EQ(ReadFile(out).find("/Reason") != std::string::npos, c.fieldName);
    const HostRun valid = Validate(c.build, out);
    EXPECT_TRUE(valid.Has("validate 1 result digest=7 id=4 trustFlags=65535")) << valid.Text();
    EXPECT_EQ(!valid.Starting("atom ").empty(), c.validityAtom) << valid.Text();
}

INSTANTIATE_TEST_SUITE_P(Builds, OlderBuildsSign,
                         ::testing::Values(BuildSignCase{"", "1002", true, true},
                                           BuildSignCase{"2007-06", "466", false, true},
                                           BuildSignCase{"2007-04", "466", false, true},
                                           BuildSignCase{"2004-11", "466", false, false}),
                         [](const auto& info) {
                             // An empty build is named "current", and '-' becomes '_', because
                             // gtest parameter names may hold only letters, digits and
                             // underscores. For example, "2007-06" becomes "2007_06".
                             std::string name = *info.param.build ? info.param.build : "current";
                             for (char& ch : name) {
                                 if (ch == '-') ch = '_';
                             }
                             return name;
                         });

TEST_F(PadSigning, UnnamedFieldReachesTheCaptureAsNoFieldName) {
    // --unnamed makes pdfhost sign a field without a name, which the capture must receive as
    // "NoFieldName".
    ASSERT_EQ(RunPdfhost({"sign", PluginPath(""), TablesPath("full"), MakePdf(folder_, 0), folder_ + "/signed.pdf",
                          "--unnamed"})
                  .status,
              0);
    EXPECT_TRUE(InOrder(Record(), {"capture call 9 BSTR \"NoFieldName\""})) << Joined(Record());
}

TEST_F(PadSigning, SecondValueIsEmptyAfterTheFirstFreedTheSignature) {
    // --value-twice asks for the value a second time; the expected line shows that the second
    // answer is 4 bytes long.
    const HostRun sign = RunPdfhost({"sign", PluginPath(""), TablesPath("full"), MakePdf(folder_, 0),
                                     folder_ + "/signed.pdf", "--value-twice"});
    ASSERT_EQ(sign.status, 0) << sign.Text();
    EXPECT_TRUE(sign.Has("second value 1 size 4 04820000")) << sign.Text();
}

// Without the pad no byte of the value can be had: the signing fails with
// the handler's error and nothing is written.
TEST_F(PadSigning, MissingPadAtValueTimeFailsTheSigning) {
    // The script's pad-limit keeps the pad from serving the value step, so signing must stop
    // there.
    Script(std::string("capture = accept\nstrokes = ") + kStrokes + "\npad-limit = 1\n");
    const std::string out = folder_ + "/signed.pdf";
    const HostRun sign = Sign("", MakePdf(folder_, 0), out);
    EXPECT_EQ(sign.status, 2) << sign.Text();
    EXPECT_TRUE(sign.Has("value -1 size 0")) << sign.Text();
    // The expected message contains the literal text "__LINE__", exactly as the handler prints it.
    EXPECT_TRUE(sign.Has("sign: no value: Error at File: ..\\sources\\DSHandler , Line: __LINE__")) << sign.Text();
    EXPECT_FALSE(sign.Has("signed " + out)) << sign.Text();
    EXPECT_FALSE(FileExists(out));
    // Besides the missing output, no ".tmp-" file may be left in the folder.
    EXPECT_EQ(Leftovers(folder_), "");
}

TEST_F(PadSigning, ValueShorterThanItsHeaderIsNotValidated) {
    const std::string out = folder_ + "/signed.pdf";
    ASSERT_EQ(Sign("", MakePdf(folder_, 0), out).status, 0);
    std::string bytes = ReadFile(out);
    // 10 is the length of "/Contents ", so open points at '<' and close at the matching '>'.
    const size_t open = bytes.find("/Contents <") + 10;
    const size_t close = bytes.find('>', open);
    // The range leaves out the short value alone, as its signer would.
    bytes.replace(open, close - open + 1, "<0482>" + std::string(close - open + 1 - 6, ' '));
    // The last /ByteRange before the value is rewritten to cover everything except the 6
    // characters "<0482>", keeping the range consistent with the new value.
    SetRange(bytes, bytes.rfind("/ByteRange [", open),
             {0, static_cast<long long>(open), static_cast<long long>(open + 6),
              static_cast<long long>(bytes.size() - open - 6)});
    WriteFile(out, bytes);
    // The record is cleared so that the pad check below sees only the validation.
    WriteFile(record_, "");
    const HostRun valid = Validate("", out);
    EXPECT_TRUE(valid.Has("validate 1 result empty")) << valid.Text();
    EXPECT_FALSE(InOrder(Record(), {"pad created"})) << Joined(Record());
}

TEST_F(PadSigning, CertificateWithoutMemoryPutsNothingAndKeepsNothing) {
    // The limit applies only to the sign run and is unset before any later child program.
    setenv("PDFHOST_MALLOC_LIMIT", "600", 1);
    const std::string out = folder_ + "/signed.pdf";
    const HostRun sign = Sign("", MakePdf(folder_, 0), out);
    unsetenv("PDFHOST_MALLOC_LIMIT");
    EXPECT_EQ(sign.status, 1) << sign.Text();
    EXPECT_TRUE(sign.Has("properties 1 result 0")) << sign.Text();
    EXPECT_FALSE(InOrder(Record(), {"capture created"})) << Joined(Record());
    const auto counts = sign.Starting("counts ");
    // pdfhost prints two "counts " lines; they must be identical, and no "fault" line may appear.
    ASSERT_EQ(counts.size(), 2u) << sign.Text();
    EXPECT_EQ(counts[0], counts[1]) << sign.Text();
    EXPECT_TRUE(sign.Starting("fault").empty()) << sign.Text();
}

TEST_F(PadSigning, SignAndValidateGiveBackWhatTheyTook) {
    const std::string out = folder_ + "/signed.pdf";
    // A braced list is evaluated left to right, so Sign writes the file before Validate reads it.
    for (const HostRun& run : {Sign("", MakePdf(folder_, 0), out), Validate("", out)}) {
        const auto counts = run.Starting("counts ");
        ASSERT_EQ(counts.size(), 2u) << run.Text();
        EXPECT_EQ(counts[0], counts[1]) << run.Text();
        EXPECT_TRUE(run.Starting("fault").empty()) << run.Text();
    }
}

TEST_F(PadSigning, MissingPadFailsTheCapture) {
    // The script refuses to create the pad, so the capture fails before any file is written.
    Script(std::string("capture = accept\nstrokes = ") + kStrokes + "\nrefuse-create = pad\n");
    const std::string out = folder_ + "/signed.pdf";
    const HostRun sign = Sign("", MakePdf(folder_, 0), out);
    EXPECT_EQ(sign.status, 1) << sign.Text();
    EXPECT_TRUE(sign.Has("properties 1 result 0")) << sign.Text();
    EXPECT_FALSE(FileExists(out));
}

// A form that refers to one signature field many times holds one signature.
TEST_F(PadSigning, FieldReferredToManyTimesCountsOnce) {
    // With 200000 references, the test covers a field list far longer than any real form.
    for (const size_t references : {2, 200000}) {
        SCOPED_TRACE(references);
        std::string pdf = pdfhost::SamplePdfWithField("Signature1");
        std::string list;
        for (size_t i = 0; i < references; ++i) list += "6 0 R ";
        const size_t fields = pdf.find("/Fields [6 0 R]");
        ASSERT_NE(fields, std::string::npos);
        // 15 is the length of "/Fields [6 0 R]". The longer list shifts every later object, so the
        // table's offsets no longer match, which is why qpdf repairs the file below.
        pdf.replace(fields, 15, "/Fields [" + list + "]");
        const std::string in = folder_ + "/many.pdf";
        const std::string repaired = folder_ + "/many-repaired.pdf";
        WriteFile(in, pdf);
        // qpdf writes it with its offsets mended, and says it had to (3).
        ASSERT_EQ(RunProgram({"qpdf", in, repaired}), 3);
        const std::string out = folder_ + "/signed.pdf";
        const HostRun sign = Sign("", repaired, out);
        ASSERT_EQ(sign.status, 0) << sign.Text();
        const HostRun valid = Validate("", out);
        EXPECT_EQ(valid.status, 0) << valid.Text();
        EXPECT_TRUE(valid.Has("signatures 1 valid 1")) << valid.Text();
        // However many references there are, only one validate call is made.
        EXPECT_EQ(valid.Starting("validate ").size(), 1u) << valid.Text();
    }
}

// The handler fills the result record of a validation it is asked for
// directly: what it says comes after the call.
TEST_F(PadSigning, ValidateCallSaysTheRecordItFilled) {
    const std::string out = folder_ + "/signed.pdf";
    const HostRun sign = Sign("", MakePdf(folder_, 0), out);
    ASSERT_EQ(sign.status, 0) << sign.Text();
    const auto ranges = sign.Starting("byte range 0 ");
    ASSERT_EQ(ranges.size(), 1u) << sign.Text();
    long long first = 0, second = 0, length = 0;
    std::sscanf(ranges[0].c_str(), "byte range 0 %lld %lld %lld", &first, &second, &length);
    const std::string bytes = ReadFile(out);
    const std::string covered = folder_ + "/covered";
    // The covered bytes are the two ranges joined: [0, first) and [second, second+length). sha1sum
    // of this file is the digest given to call 76.
    WriteFile(covered, bytes.substr(0, first) + bytes.substr(second, length));
    std::string sum;
    ASSERT_EQ(RunProgram({"sha1sum", covered}, &sum), 0);
    // The value is the hex text between the brackets. Its characters 4 to 7 are the two-byte
    // length of what follows the 4-byte header. For example, "0010" means 16 bytes plus 4, so 20
    // bytes, and the value is cut to 40 hex characters, dropping the padding.
    std::string value = bytes.substr(first + 1, second - first - 2);
    const size_t declared = 4 + std::stoul(value.substr(4, 4), nullptr, 16);
    value.resize(declared * 2);
    const HostRun run = RunHost(LoadAndInit("", TablesPath("full")) + "call 76 default record digest=" +
                                sum.substr(0, 40) + " value=" + value + "\nunload\n");
    ASSERT_EQ(run.status, 0) << run.Text();
    ASSERT_EQ(run.CallAnswers().size(), 1u) << run.Text();
    EXPECT_EQ(run.CallAnswers()[0], "1 result digest=7 id=4 trustFlags=65535") << run.Text();
}

// Ghostscript reads every page without an error.
bool GhostscriptOpens(const std::string& pdf) {
    std::string said;
    // Searching for "rror" catches both "Error" and "error" in Ghostscript's output.
    return RunProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=nullpage", pdf}, &said) == 0 &&
           said.find("rror") == std::string::npos;
}

// mupdf draws every page without an error or a repair.
bool MupdfOpens(const std::string& pdf) {
    std::string said;
    // The path goes to sh as $0 and is quoted there, so blanks in it survive. 2>&1 makes mutool's
    // messages part of what is searched.
    return RunProgram({"sh", "-c", "exec mutool draw -F txt -o /dev/null \"$0\" 2>&1", pdf}, &said) == 0 &&
           said.find("error") == std::string::npos && said.find("repair") == std::string::npos;
}

struct ReaderCase {
    const char* name;
    std::string field;  // the field signed, by its full name
    bool fieldShowsInk;  // other ink than the signature's below the page's text
    bool ghostscriptOpensInput;
    bool mupdfOpens;  // the signed file; mupdf repairs every file with bytes before its header
    bool pdfsigSeesValue;  // poppler finds no value on a field whose widget is a kid
    std::function<std::string(const std::string& folder)> make;  // the input's path
};

class ReadersOpenSignedFiles : public PadSigning, public ::testing::WithParamInterface<ReaderCase> {};

// Every file signed opens in qpdf, poppler, Ghostscript and mupdf without repair,
// shows the signature where its field is and validates, whatever form its
// input's cross-references took and wherever its header began.
TEST_P(ReadersOpenSignedFiles, SignedFileOpensEverywhere) {
    const ReaderCase& c = GetParam();
    // make writes the input into the test folder and returns its path.
    const std::string in = c.make(folder_);
    const std::string out = folder_ + "/signed.pdf";
    const HostRun sign = RunPdfhost({"sign", PluginPath(""), TablesPath("full"), in, out, "--field", c.field});
    ASSERT_EQ(sign.status, 0) << sign.Text();

    std::string check;
    EXPECT_EQ(RunProgram({"qpdf", "--check", out}, &check), 0) << check;
    // pdfsig finds the signature and the ranges over the whole file (it
    // calls no value but a PKCS#7 one "total", whatever it covers).
    std::string listed;
    EXPECT_EQ(RunProgram({"pdfsig", out}, &listed), 0) << listed;
    EXPECT_NE(listed.find("Signature Field Name: " + c.field), std::string::npos) << listed;
    const auto ranges = sign.Starting("byte range 0 ");
    ASSERT_EQ(ranges.size(), 1u) << sign.Text();
    long long first = 0, second = 0, length = 0;
    std::sscanf(ranges[0].c_str(), "byte range 0 %lld %lld %lld", &first, &second, &length);
    EXPECT_EQ(second + length, static_cast<long long>(ReadFile(out).size()));
    // The expected range line must be present exactly when pdfsigSeesValue is set; for widget_kid
    // it must be absent.
    EXPECT_EQ(listed.find("Signed Ranges: [0 - " + std::to_string(first) + "], [" + std::to_string(second) + " - " +
                          std::to_string(second + length) + "]") != std::string::npos,
              c.pdfsigSeesValue)
        << listed;
    // Ghostscript opens the signed file as it opens the input (it opens
    // no file whose cross-reference stream follows bytes before the header).
    EXPECT_EQ(GhostscriptOpens(in), c.ghostscriptOpensInput);
    // The signed file must behave like its input: opened when the input opens, and refused when
    // the input is refused.
    EXPECT_EQ(GhostscriptOpens(out), c.ghostscriptOpensInput);
    EXPECT_EQ(MupdfOpens(out), c.mupdfOpens);

    const auto [inside, nearby] = InkOnPage(out, folder_);
    EXPECT_GT(inside, 20);
    // Ink below the text is expected only for inputs whose form has another visible field there.
    EXPECT_EQ(nearby > 0, c.fieldShowsInk) << nearby;
    const HostRun valid = Validate("", out);
    EXPECT_EQ(valid.status, 0) << valid.Text();
    EXPECT_TRUE(valid.Has("signature " + c.field + " valid")) << valid.Text();
    EXPECT_TRUE(valid.Has("signatures 1 valid 1")) << valid.Text();
}

std::string Classic(const std::string& folder) { return MakePdf(folder, 0); }

std::string Streams(const std::string& folder) {
    const std::string packed = folder + "/packed.pdf";
    // If qpdf fails, the path is "", and signing that path then fails the test.
    return RunProgram({"qpdf", "--object-streams=generate", MakePdf(folder, 0), packed}) == 0 ? packed : "";
}

// Bytes before the header, which readers skip: the file's offsets count from "%PDF-".
std::function<std::string(const std::string&)> Prefixed(std::function<std::string(const std::string&)> make) {
    // make is captured by value, so the returned function still works after Prefixed has returned.
    return [make](const std::string& folder) {
        const std::string path = folder + "/prefixed.pdf";
        // The prefix ends in CRLF and comes before "%PDF-". The file's own offsets are left
        // unchanged, as the comment above requires.
        WriteFile(path, "Received by the scanning desk\r\n" + ReadFile(make(folder)));
        return path;
    };
}

// The name is always form.pdf, so each input builder overwrites the last one.
std::string Written(const std::string& folder, const std::string& pdf) {
    const std::string path = folder + "/form.pdf";
    WriteFile(path, pdf);
    return path;
}

// A signature field whose widget is a kid of its own.
std::string WidgetKid(const std::string& folder) {
    return Written(folder, PdfWithForm("/AcroForm << /Fields [6 0 R] >>", "/Annots [7 0 R]",
                                       {"<< /FT /Sig /T (Signature1) /Kids [7 0 R] >>",
                                        "<< /Type /Annot /Subtype /Widget /F 4 /Rect [72 72 272 132] /P 3 0 R "
                                        "/Parent 6 0 R >>"}));
}

// A signature field (its own widget) under a parent field.
std::string UnderParent(const std::string& folder) {
    return Written(folder, PdfWithForm("/AcroForm << /Fields [6 0 R] >>", "/Annots [7 0 R]",
                                       {"<< /T (Form) /Kids [7 0 R] >>",
                                        "<< /FT /Sig /T (Signature1) /Parent 6 0 R /Type /Annot /Subtype /Widget "
                                        "/F 4 /Rect [72 72 272 132] /P 3 0 R >>"}));
}

// A form whose text field has no appearance yet: readers are asked to make them.
std::string NeedsAppearances(const std::string& folder) {
    return Written(folder,
                   PdfWithForm("/AcroForm << /Fields [6 0 R 7 0 R] /NeedAppearances true /DA (/F1 0 Tf 0 g) "
                               "/DR << /Font << /F1 5 0 R >> >> >>",
                               "/Annots [6 0 R 7 0 R]",
                               {"<< /Type /Annot /Subtype /Widget /FT /Tx /T (Name) /V (Jane Roe) /F 4 "
                                "/Rect [72 300 272 330] /P 3 0 R /DA (/F1 12 Tf 0 g) >>",
                                "<< /Type /Annot /Subtype /Widget /FT /Sig /T (Signature1) /F 4 "
                                "/Rect [72 72 272 132] /P 3 0 R >>"}));
}

// A classic table whose trailer names a cross-reference stream for the
// objects kept in an object stream.
std::string Hybrid(const std::string& folder) { return Written(folder, pdfhost::HybridSamplePdf()); }

// A comment after the end that holds "startxref" and a number that is no
// integer: readers skip it and take the file's own.
std::string StrayStartxref(const std::string& folder) {
    return Written(folder, pdfhost::SamplePdf(0) + "% startxref\n1.0\n");
}

// A form that asks readers to draw its fields, with a check box that has no
// appearance (qpdf cannot draw one for it either).
std::string CheckBoxWithoutAppearance(const std::string& folder) {
    return Written(folder, PdfWithForm("/AcroForm << /Fields [6 0 R] /NeedAppearances true /DA (/F1 0 Tf 0 g) "
                                       "/DR << /Font << /F1 5 0 R >> >> >>",
                                       "/Annots [6 0 R]",
                                       {"<< /Type /Annot /Subtype /Widget /FT /Btn /T (Agree) /V /Yes /AS /Yes /F 4 "
                                        "/Rect [72 300 92 320] /P 3 0 R /DA (/F1 0 Tf 0 g) >>"}));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ReadersOpenSignedFiles,
    ::testing::Values(ReaderCase{"classic", "Signature1", false, true, true, true, Classic},
                      ReaderCase{"streams", "Signature1", false, true, true, true, Streams},
                      ReaderCase{"prefixed", "Signature1", false, true, false, true, Prefixed(Classic)},
                      ReaderCase{"prefixed_streams", "Signature1", false, false, false, true, Prefixed(Streams)},
                      ReaderCase{"widget_kid", "Signature1", false, true, true, false, WidgetKid},
                      ReaderCase{"field_under_parent", "Form.Signature1", false, true, true, true, UnderParent},
                      ReaderCase{"needs_appearances", "Signature1", true, true, true, true, NeedsAppearances},
                      ReaderCase{"hybrid", "Signature1", false, true, true, true, Hybrid},
                      ReaderCase{"stray_startxref", "Signature1", false, true, true, true, StrayStartxref},
                      ReaderCase{"check_box_without_appearance", "Signature1", true, true, true, true, CheckBoxWithoutAppearance}),
    [](const auto& info) { return std::string(info.param.name); });

// The file's offset of object `id` in its cross-reference table made to
// point into the header: the object is met only when it is read.
std::string MisplacedObject(int id) {
    // Table entries are 20 bytes each, starting with the free head "0000000000 65535 f \n", so
    // adding 20*id reaches object id's entry. For id 3, that is 60 bytes after the head. Its
    // 10-digit offset is set to 9, inside the header. This needs a table whose first subsection
    // starts at 0.
    std::string pdf = pdfhost::SamplePdf(0);
    const size_t table = pdf.find("xref\n0 ");
    const size_t entry = pdf.find("0000000000 65535 f \n", table) + 20 * id;
    pdf.replace(entry, 10, "0000000009");
    return pdf;
}

// An update is built on the file's own cross-references: a file qpdf had to
// repair, or one it cannot write into without its keys, is not signed. Nor
// is one whose damage qpdf meets only when an object is first used, nor one
// whose field could not show a signature: each is refused before the person
// is asked to sign.
TEST_F(PadSigning, FileThatCannotTakeASignatureIsRefusedBeforeTheCapture) {
    std::string damaged = pdfhost::SamplePdf(0);
    // The 10 skips "startxref\n"; the number after it is replaced with 9.
    const size_t offset = damaged.rfind("startxref\n") + 10;
    damaged.replace(offset, damaged.find('\n', offset) - offset, "9");  // into the header
    const std::string damagedPath = folder_ + "/damaged.pdf";
    WriteFile(damagedPath, damaged);
    const std::string encrypted = folder_ + "/encrypted.pdf";
    // qpdf encrypts with an empty user password, "owner" as the owner password, and 256-bit keys.
    ASSERT_EQ(RunProgram({"qpdf", "--encrypt", "", "owner", "256", "--", MakePdf(folder_, 0), encrypted}), 0);
    const std::string noCatalog = folder_ + "/no-catalog.pdf";
    // The file's only object is the number 42, so there is no catalog.
    WriteFile(noCatalog, pdfhost::AssemblePdf({"42"}));
    const std::string pageLoop = folder_ + "/page-loop.pdf";
    // The page tree lists itself as its own kid, which qpdf reports as a loop.
    WriteFile(pageLoop, pdfhost::AssemblePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                              "<< /Type /Pages /Kids [2 0 R] /Count 1 >>"}));
    const std::string badPage = folder_ + "/bad-page.pdf";
    WriteFile(badPage, MisplacedObject(3));
    const std::string badFont = folder_ + "/bad-font.pdf";
    WriteFile(badFont, MisplacedObject(5));
    const std::string noRect = folder_ + "/no-rect.pdf";
    std::string withoutRect = pdfhost::SamplePdfWithField("Signature1");
    // "/Rect 5" plus 14 blanks is 21 characters, the same length as the original rectangle, so no
    // offset moves.
    withoutRect.replace(withoutRect.find("/Rect [72 72 272 132]"), 21, "/Rect 5" + std::string(14, ' '));
    WriteFile(noRect, withoutRect);
    const std::string turned = folder_ + "/turned.pdf";
    // A rotation of 45 is not a multiple of 90.
    WriteFile(turned, pdfhost::SamplePdf(45));
    const struct {
        std::string in;
        std::string said;  // how the line that says why begins
    } cases[] = {
        {damagedPath, "sign: " + damagedPath + " cannot take a signature: the file is damaged"},
        {encrypted, "sign: " + encrypted + " cannot take a signature: the file is encrypted"},
        {noCatalog, "sign: cannot read " + noCatalog + ": " + noCatalog + ": unable to find /Root dictionary"},
        {pageLoop, "sign: cannot read " + pageLoop + ": " + pageLoop + " (object 2 0): Loop detected in /Pages"},
        {badPage, "sign: " + badPage + " cannot take a signature: the file is damaged"},
        {badFont, "sign: " + badFont + " cannot take a signature: the file is damaged"},
        {noRect, "sign: field Signature1 has no /Rect of four numbers making an area: it cannot show a signature"},
        {turned, "sign: " + turned + " cannot take a signature: page 1 turns by 45 degrees, and only multiples of "
                 "90 are valid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        // The record is cleared for each case, so the capture check sees only this run.
        WriteFile(record_, "");
        const std::string out = folder_ + "/signed.pdf";
        const HostRun sign = Sign("", c.in, out);
        EXPECT_EQ(sign.status, 2) << sign.Text();
        // Only the start of the message is fixed; the rest of the line is free.
        EXPECT_FALSE(sign.Starting(c.said).empty()) << sign.Text();
        EXPECT_FALSE(InOrder(Record(), {"capture created"})) << Joined(Record());
        EXPECT_FALSE(FileExists(out));
        EXPECT_EQ(Leftovers(folder_), "");
    }
}

// A capture that gave no signature has nothing to sign with: no file.
TEST_F(PadSigning, EmptySignatureIsNotWritten) {
    // The capture is accepted, but the script gives an empty signature.
    Script("capture = accept\nsignature = \n");
    const std::string out = folder_ + "/signed.pdf";
    const HostRun sign = Sign("", MakePdf(folder_, 0), out);
    EXPECT_EQ(sign.status, 2) << sign.Text();
    EXPECT_TRUE(sign.Has("sign: the capture gave no signature: nothing is signed")) << sign.Text();
    EXPECT_FALSE(FileExists(out));
    EXPECT_EQ(Leftovers(folder_), "");
}

// A script names a field with blanks between quotes.
TEST_F(PadSigning, ScriptNamesAFieldWithBlanks) {
    const std::string in = folder_ + "/named.pdf";
    WriteFile(in, pdfhost::SamplePdfWithField("Signature of the patient"));
    // The field name is quoted because it holds blanks; the text after '#' must be read as a
    // comment, not as part of the name.
    const HostRun run = RunHost(LoadAndInit("", TablesPath("full")) + "pdf " + in +
                                "\ncall 60 default record field=\"Signature of the patient\"  # the patient's\n"
                                "unload\n");
    ASSERT_EQ(run.status, 0) << run.Text();
    EXPECT_TRUE(InOrder(Record(), {"capture call 9 BSTR \"Signature of the patient\""})) << Joined(Record());
}

TEST_F(PadSigning, FieldThatHoldsASignatureIsRefused) {
    const std::string once = folder_ + "/once.pdf";
    // Signing the signed file again must fail before the capture, whose record starts out empty.
    ASSERT_EQ(Sign("", MakePdf(folder_, 0), once).status, 0);
    WriteFile(record_, "");
    const std::string again = folder_ + "/again.pdf";
    const HostRun sign = Sign("", once, again);
    EXPECT_EQ(sign.status, 2) << sign.Text();
    EXPECT_TRUE(sign.Has("sign: field Signature1 already holds a signature; sign another field (--field NAME)"))
        << sign.Text();
    EXPECT_FALSE(FileExists(again));
    EXPECT_FALSE(InOrder(Record(), {"capture created"})) << Joined(Record());
}

// Byte ranges whose sums overflow a 64-bit integer: an answer, not a crash.
TEST_F(PadSigning, LyingByteRangeIsNotValidAndSaysWhy) {
    struct Case {
        const char* ranges;
        const char* why;
    };
    // The first two cases use the largest 64-bit integer, so adding start and length would
    // overflow. The third has pieces that overlap: 0 to 400, and 300 onward.
    const Case cases[] = {
        {"9223372036854775807 9223372036854775807 0 10", "byte range number 9223372036854775807 lies outside the file"},
        {"0 10 9223372036854775807 9223372036854775807", "byte range number 9223372036854775807 lies outside the file"},
        {"0 400 300 10", "byte range pieces overlap"},
    };
    for (const Case& c : cases) {
        const std::string path = folder_ + "/lying.pdf";
        WriteFile(path, pdfhost::SamplePdfWithField("Signature1", std::string("<< /Type /Sig /ByteRange [") + c.ranges +
                                                                      "] /Contents <04820000> >>"));
        const HostRun valid = Validate("", path);
        EXPECT_EQ(valid.status, 1) << c.ranges << "\n" << valid.Text();
        const auto said = valid.Starting("signature Signature1 not valid: ");
        ASSERT_EQ(said.size(), 1u) << c.ranges << "\n" << valid.Text();
        EXPECT_NE(said[0].find(c.why), std::string::npos) << said[0];
    }
}

// A value's header holds its length in two bytes: 131070 hexadecimal
// characters are the longest signature string that fits.
TEST_F(PadSigning, OverlongSignatureSaysWhy) {
    struct Case {
        size_t characters;
        int status;
        const char* said;
    };
    // 131070 hex characters make 65535 bytes, plus the 4-byte header, for 65539. 131072 characters
    // make 65536 bytes, so 65540, one byte over the limit.
    const Case cases[] = {
        {131070, 0, "value size 65539"},
        {131072, 2,
         "sign: the captured signature is too long: its value takes 65540 bytes, a value holds at most 65539 "
         "(a signature string of at most 131070 hexadecimal characters)"},
    };
    for (const Case& c : cases) {
        Script("capture = accept\nsignature = " + std::string(c.characters, 'A') + "\n");
        const std::string out = folder_ + "/long.pdf";
        // The output from the previous case is removed, so FileExists reflects only this case.
        std::remove(out.c_str());
        const HostRun sign = Sign("", MakePdf(folder_, 0), out);
        EXPECT_EQ(sign.status, c.status) << c.characters;
        EXPECT_TRUE(sign.Has(c.said)) << c.characters << "\n" << sign.Text().substr(0, 4000);
        EXPECT_EQ(FileExists(out), c.status == 0) << c.characters;
    }
}

// PDF text strings in any of their encodings reach the capture control as UTF-8.
TEST_F(PadSigning, FieldNamesReachTheCaptureAsUtf8) {
    struct Case {
        std::string stored;
        std::string utf8;
    };
    // The name is stored as a single-byte string, as UTF-16 with a byte-order mark, and as
    // single-byte codes whose UTF-8 forms differ from their Latin-1 forms; each must reach the
    // capture as the given UTF-8.
    const Case cases[] = {
        {"Unterschrift M\xFCller", "Unterschrift M\xC3\xBCller"},
        {std::string("\xFE\xFF\x04\x1F\x04\x3E\x04\x34\x04\x3F\x04\x38\x04\x41\x04\x4C", 16),
         "\xD0\x9F\xD0\xBE\xD0\xB4\xD0\xBF\xD0\xB8\xD1\x81\xD1\x8C"},
        {"\x80 \xA0 \x18", "\xE2\x80\xA2 \xE2\x82\xAC \xCB\x98"},
    };
    for (const Case& c : cases) {
        const std::string in = folder_ + "/named.pdf";
        const std::string out = folder_ + "/signed.pdf";
        WriteFile(in, pdfhost::SamplePdfWithField(c.stored));
        WriteFile(record_, "");
        // --field names the field in UTF-8, so pdfhost must match it against the decoded name, not
        // the stored bytes.
        const HostRun sign = RunPdfhost({"sign", PluginPath(""), TablesPath("full"), in, out, "--field", c.utf8});
        ASSERT_EQ(sign.status, 0) << sign.Text();
        EXPECT_TRUE(sign.Has("field " + c.utf8 + " taken")) << sign.Text();
        // The record writes strings quoted and escaped, so the expected text goes through
        // EscapeText as well.
        EXPECT_TRUE(InOrder(Record(), {"capture call 9 BSTR \"" + orvo::com::EscapeText(c.utf8) + "\""}))
            << Joined(Record());
        EXPECT_EQ(Validate("", out).status, 0);
    }
}

TEST(PadControlsMissing, SignSaysWhatToRegister) {
    // A registry of its own, where nothing is registered.
    const std::string root = MakeTempFolder("unregistered");
    // ORVO_ROOT points the registry at an empty folder for this one run and is set back
    // afterwards.
    const char* saved = std::getenv("ORVO_ROOT");
    const std::string before = saved ? saved : "";
    setenv("ORVO_ROOT", root.c_str(), 1);
    const std::string in = root + "/in.pdf";
    WriteFile(in, pdfhost::SamplePdf(0));
    const HostRun sign = RunPdfhost({"sign", PluginPath(""), TablesPath("full"), in, root + "/out.pdf"});
    setenv("ORVO_ROOT", before.c_str(), 1);
    EXPECT_EQ(sign.status, 1) << sign.Text();
    EXPECT_TRUE(sign.Has("cancelled")) << sign.Text();
    // Each class id must appear in some line starting "sign: the " that also names "register" and
    // padcontrol.so.
    for (const char* clsid : {orvo::pad::kCaptureClassId, orvo::pad::kPadClassId}) {
        bool said = false;
        for (const std::string& line : sign.Starting("sign: the ")) {
            said = said || (line.find(clsid) != std::string::npos && line.find("register") != std::string::npos &&
                            line.find("padcontrol.so") != std::string::npos);
        }
        EXPECT_TRUE(said) << clsid << "\n" << sign.Text();
    }
}

// Without a display and without a script the capture window cannot be
// shown: the person is told so, not only that the signing was cancelled.
TEST_F(PadSigning, NoDisplaySaysSo) {
    // There is no script and no display. The display variables are saved so they can be restored
    // after the run.
    unsetenv("ORVO_PAD_SCRIPT");
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        if (const char* value = std::getenv(name)) saved.emplace_back(name, value);
        unsetenv(name);
    }
    const std::string out = folder_ + "/signed.pdf";
    std::string said;
    // exec runs pdfhost in place of the shell, with $0 as its path, and 2>&1 joins its error
    // output to what is searched.
    const int status = RunProgram({"sh", "-c", "exec \"$0\" \"$@\" 2>&1", std::string(ORVO_BIN_DIR) + "/pdfhost",
                                   "sign", PluginPath(""), TablesPath("full"), MakePdf(folder_, 0), out},
                                  &said);
    for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
    EXPECT_EQ(status, 1) << said;
    // "cancelled" must stand on a line of its own, not only inside another message.
    EXPECT_NE(said.find("\ncancelled\n"), std::string::npos) << said;
    EXPECT_NE(said.find("there is no display to show the capture window"), std::string::npos) << said;
    EXPECT_FALSE(FileExists(out));
}

}  // namespace
}  // namespace pdfplugin_test
