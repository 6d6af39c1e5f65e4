// Signing a real PDF through the stand-in viewer with the scripted pad, and
// validating it back; the files are checked with qpdf and poppler.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>

#include "pdfhost_runner.h"
#include "platform/com/pad_ids.h"
#include "platform/com/variant.h"
#include "platform/files.h"
#include "platform/private_profile.h"
#include "support/test_env.h"
#include "tools/pdfhost/sample_pdf.h"

namespace pdfplugin_test {
namespace {

using orvo::test::FileExists;
using orvo::test::MakeTempFolder;
using orvo::test::ReadFile;
using orvo::test::RunProgram;
using orvo::test::WriteFile;

constexpr char kStrokes[] = "100,100 300,400 500,100 700,400; 900,300 1200,300 1500,100";

std::string MakePdf(const std::string& folder, int rotate) {
    const std::string path = folder + "/in.pdf";
    WriteFile(path, pdfhost::SamplePdf(rotate));
    return path;
}

class PadSigning : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = MakeTempFolder("sign");
        std::string out;
        ASSERT_TRUE(RegisterPadControls(&out)) << out;
        record_ = folder_ + "/pad.record";
        setenv("ORVO_PAD_RECORD", record_.c_str(), 1);
        Script(std::string("capture = accept\nstrokes = ") + kStrokes + "\nreason = Approved\ntext = further\n");
    }
    void TearDown() override {
        unsetenv("ORVO_PAD_RECORD");
        unsetenv("ORVO_PAD_SCRIPT");
    }

    void Script(const std::string& text) {
        const std::string path = folder_ + "/pad.script";
        WriteFile(path, text);
        setenv("ORVO_PAD_SCRIPT", path.c_str(), 1);
    }
    // "PenvossPdf.ini" in the mapped Windows folder.
    void Settings(const std::string& text) {
        const std::string path = orvo::ini::ResolveProfilePath("PenvossPdf.ini");
        ASSERT_TRUE(orvo::files::MakeFolders(orvo::files::FolderOf(path)));
        WriteFile(path, text);
    }
    HostRun Sign(const std::string& build, const std::string& in, const std::string& out) {
        return RunPdfhost({"sign", PluginPath(build), TablesPath(build.empty() ? "full" : build), in, out});
    }
    HostRun Validate(const std::string& build, const std::string& path) {
        return RunPdfhost({"validate", PluginPath(build), TablesPath(build.empty() ? "full" : build), path});
    }
    std::vector<std::string> Record() const {
        std::vector<std::string> lines;
        std::istringstream in(FileExists(record_) ? ReadFile(record_) : "");
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    std::string folder_;
    std::string record_;
};

// True when `wanted` appears in `lines` in this order (others may lie between).
bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
    size_t at = 0;
    for (const std::string& line : lines) {
        if (at < wanted.size() && line.rfind(wanted[at], 0) == 0) ++at;
    }
    return at == wanted.size();
}

// Temp files a failed write left beside its target.
std::string Leftovers(const std::string& folder) {
    std::string names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".tmp-") != std::string::npos) names += name + " ";
    }
    return names;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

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
    std::sscanf(ranges[0].c_str(), "byte range 0 %lld %lld %lld", &first, &second, &length);
    EXPECT_EQ(second + length, static_cast<long long>(bytes.size()));
    EXPECT_EQ(bytes[first], '<');
    EXPECT_EQ(bytes[second - 1], '>');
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
    ASSERT_EQ(changed[9], '%');
    changed[11] = static_cast<char>(changed[11] ^ 0x01);
    const std::string tampered = folder_ + "/tampered.pdf";
    WriteFile(tampered, changed);
    const HostRun invalid = Validate("", tampered);
    EXPECT_EQ(invalid.status, 1) << invalid.Text();
    EXPECT_TRUE(invalid.Has("validate 1 result empty")) << invalid.Text();
    EXPECT_TRUE(invalid.Starting("text 8").empty()) << invalid.Text();
    EXPECT_TRUE(invalid.Has("text 10 \"PenvossPlus Signature\"")) << invalid.Text();
    EXPECT_TRUE(invalid.Has("signature Signature1 not valid")) << invalid.Text();
    EXPECT_TRUE(invalid.Has("atom \"VezEdoz Signature Unknown\"")) << invalid.Text();
    EXPECT_TRUE(invalid.Has("mark \"% DSUnknown\" box 0 0 99 99")) << invalid.Text();

    const HostRun unsigned_ = Validate("", MakePdf(folder_, 0));
    EXPECT_EQ(unsigned_.status, 3) << unsigned_.Text();
    EXPECT_TRUE(unsigned_.Has("signatures 0 valid 0")) << unsigned_.Text();
}

// Dark pixels of page 1 (rendered at 72 dpi) inside the field at 72 72 272
// 132 and below the page's line of text outside it; -1 when it cannot be drawn.
std::pair<int, int> InkOnPage(const std::string& pdf, const std::string& folder) {
    std::string ignored;
    if (RunProgram({"pdftoppm", "-r", "72", "-gray", "-f", "1", "-l", "1", pdf, folder + "/page"}, &ignored) != 0) {
        return {-1, -1};
    }
    const std::string pgm = ReadFile(folder + "/page-1.pgm");
    std::istringstream header(pgm);
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    header >> magic >> width >> height >> maxValue;
    header.get();
    const std::string pixels = pgm.substr(static_cast<size_t>(header.tellg()));
    if (pixels.size() != static_cast<size_t>(width) * height) return {-1, -1};
    int inside = 0, nearby = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (static_cast<uint8_t>(pixels[y * width + x]) >= 128) continue;
            const bool inField = x >= 72 && x < 272 && y >= 792 - 132 && y < 792 - 72;
            const bool belowText = y > 792 - 650;
            if (inField) ++inside;
            else if (belowText) ++nearby;
        }
    }
    return {inside, nearby};
}

TEST_F(PadSigning, InkShowsInsideTheField) {
    const std::string out = folder_ + "/signed.pdf";
    ASSERT_EQ(Sign("", MakePdf(folder_, 0), out).status, 0);
    const auto [inside, nearby] = InkOnPage(out, folder_);
    EXPECT_GT(inside, 20);
    EXPECT_EQ(nearby, 0);
}

TEST_F(PadSigning, CancelledCaptureWritesNoFile) {
    Script("capture = cancel\n");
    const std::string out = folder_ + "/signed.pdf";
    const HostRun sign = Sign("", MakePdf(folder_, 0), out);
    EXPECT_EQ(sign.status, 1) << sign.Text();
    EXPECT_TRUE(sign.Has("properties 1 result 0")) << sign.Text();
    EXPECT_FALSE(FileExists(out));
    EXPECT_TRUE(InOrder(Record(), {"capture call 9", "capture call 4 -> BOOL false"})) << Joined(Record());
    EXPECT_FALSE(InOrder(Record(), {"pad created"}));
}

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
    EXPECT_FALSE(InOrder(record, {"pad put 29"})) << Joined(record);
}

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
    if (*c.ini) Settings(c.ini);
    const HostRun sign = Sign("", MakePdf(folder_, c.rotate), folder_ + "/signed.pdf");
    ASSERT_EQ(sign.status, 0) << sign.Text();
    for (const std::string& line : c.said) EXPECT_TRUE(sign.Has(line)) << line << "\n" << sign.Text();
    EXPECT_TRUE(InOrder(Record(), c.recorded)) << Joined(Record());
}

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
                             std::string name = *info.param.build ? info.param.build : "current";
                             for (char& ch : name) {
                                 if (ch == '-') ch = '_';
                             }
                             return name;
                         });

TEST_F(PadSigning, UnnamedFieldReachesTheCaptureAsNoFieldName) {
    ASSERT_EQ(RunPdfhost({"sign", PluginPath(""), TablesPath("full"), MakePdf(folder_, 0), folder_ + "/signed.pdf",
                          "--unnamed"})
                  .status,
              0);
    EXPECT_TRUE(InOrder(Record(), {"capture call 9 BSTR \"NoFieldName\""})) << Joined(Record());
}

TEST_F(PadSigning, SecondValueIsEmptyAfterTheFirstFreedTheSignature) {
    const HostRun sign = RunPdfhost({"sign", PluginPath(""), TablesPath("full"), MakePdf(folder_, 0),
                                     folder_ + "/signed.pdf", "--value-twice"});
    ASSERT_EQ(sign.status, 0) << sign.Text();
    EXPECT_TRUE(sign.Has("second value 1 size 4 04820000")) << sign.Text();
}

// Without the pad no byte of the value can be had: the signing fails with
// the handler's error and nothing is written.
TEST_F(PadSigning, MissingPadAtValueTimeFailsTheSigning) {
    Script(std::string("capture = accept\nstrokes = ") + kStrokes + "\npad-limit = 1\n");
    const std::string out = folder_ + "/signed.pdf";
    const HostRun sign = Sign("", MakePdf(folder_, 0), out);
    EXPECT_EQ(sign.status, 2) << sign.Text();
    EXPECT_TRUE(sign.Has("value -1 size 0")) << sign.Text();
    EXPECT_TRUE(sign.Has("sign: no value: Error at File: ..\\sources\\DSHandler , Line: __LINE__")) << sign.Text();
    EXPECT_FALSE(sign.Has("signed " + out)) << sign.Text();
    EXPECT_FALSE(FileExists(out));
    EXPECT_EQ(Leftovers(folder_), "");
}

TEST_F(PadSigning, ValueShorterThanItsHeaderIsNotValidated) {
    const std::string out = folder_ + "/signed.pdf";
    ASSERT_EQ(Sign("", MakePdf(folder_, 0), out).status, 0);
    std::string bytes = ReadFile(out);
    const size_t open = bytes.find("/Contents <") + 10;
    const size_t close = bytes.find('>', open);
    bytes.replace(open, close - open + 1, "<0482>" + std::string(close - open + 1 - 6, ' '));
    WriteFile(out, bytes);
    WriteFile(record_, "");
    const HostRun valid = Validate("", out);
    EXPECT_TRUE(valid.Has("validate 1 result empty")) << valid.Text();
    EXPECT_FALSE(InOrder(Record(), {"pad created"})) << Joined(Record());
}

TEST_F(PadSigning, CertificateWithoutMemoryPutsNothingAndKeepsNothing) {
    setenv("PDFHOST_MALLOC_LIMIT", "600", 1);
    const std::string out = folder_ + "/signed.pdf";
    const HostRun sign = Sign("", MakePdf(folder_, 0), out);
    unsetenv("PDFHOST_MALLOC_LIMIT");
    EXPECT_EQ(sign.status, 1) << sign.Text();
    EXPECT_TRUE(sign.Has("properties 1 result 0")) << sign.Text();
    EXPECT_FALSE(InOrder(Record(), {"capture created"})) << Joined(Record());
    const auto counts = sign.Starting("counts ");
    ASSERT_EQ(counts.size(), 2u) << sign.Text();
    EXPECT_EQ(counts[0], counts[1]) << sign.Text();
    EXPECT_TRUE(sign.Starting("fault").empty()) << sign.Text();
}

TEST_F(PadSigning, SignAndValidateGiveBackWhatTheyTook) {
    const std::string out = folder_ + "/signed.pdf";
    for (const HostRun& run : {Sign("", MakePdf(folder_, 0), out), Validate("", out)}) {
        const auto counts = run.Starting("counts ");
        ASSERT_EQ(counts.size(), 2u) << run.Text();
        EXPECT_EQ(counts[0], counts[1]) << run.Text();
        EXPECT_TRUE(run.Starting("fault").empty()) << run.Text();
    }
}

TEST_F(PadSigning, MissingPadFailsTheCapture) {
    Script(std::string("capture = accept\nstrokes = ") + kStrokes + "\nrefuse-create = pad\n");
    const std::string out = folder_ + "/signed.pdf";
    const HostRun sign = Sign("", MakePdf(folder_, 0), out);
    EXPECT_EQ(sign.status, 1) << sign.Text();
    EXPECT_TRUE(sign.Has("properties 1 result 0")) << sign.Text();
    EXPECT_FALSE(FileExists(out));
}

// A second signature is appended as an update: the first file's bytes stay
// a prefix of the second, and both signatures still validate; also when the
// file keeps its objects and cross-references in streams.
TEST_F(PadSigning, SecondSignatureKeepsTheFirst) {
    const std::string plain = MakePdf(folder_, 0);
    const std::string packed = folder_ + "/packed.pdf";
    ASSERT_EQ(RunProgram({"qpdf", "--object-streams=generate", plain, packed}), 0);
    for (const std::string& in : {plain, packed}) {
        const std::string once = folder_ + "/once.pdf";
        const std::string twice = folder_ + "/twice.pdf";
        ASSERT_EQ(Sign("", in, once).status, 0) << in;
        const HostRun second =
            RunPdfhost({"sign", PluginPath(""), TablesPath("full"), once, twice, "--field", "Second"});
        ASSERT_EQ(second.status, 0) << second.Text();
        const std::string first = ReadFile(once);
        const std::string both = ReadFile(twice);
        ASSERT_GT(both.size(), first.size()) << in;
        EXPECT_EQ(both.compare(0, first.size(), first), 0) << in;
        EXPECT_NE(both.find("/Prev ", first.size()), std::string::npos) << in;

        std::string check;
        EXPECT_EQ(RunProgram({"qpdf", "--check", twice}, &check), 0) << in << "\n" << check;
        std::string drawn;
        EXPECT_EQ(RunProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=nullpage", twice}, &drawn), 0)
            << drawn;
        EXPECT_EQ(drawn.find("rror"), std::string::npos) << in << "\n" << drawn;
        std::string listed;
        RunProgram({"pdfsig", twice}, &listed);
        EXPECT_NE(listed.find("Signature #1:\n  - Signature Field Name: Signature1"), std::string::npos) << listed;
        EXPECT_NE(listed.find("Signature #2:\n  - Signature Field Name: Second"), std::string::npos) << listed;

        // The first signature vouches for the first revision only.
        const HostRun valid = Validate("", twice);
        EXPECT_EQ(valid.status, 4) << valid.Text();
        const auto firstRanges = valid.Starting("signature Signature1 ranges ");
        ASSERT_EQ(firstRanges.size(), 1u) << valid.Text();
        EXPECT_NE(firstRanges[0].find(" earlier revision"), std::string::npos) << firstRanges[0];
        EXPECT_TRUE(valid.Has("signature Signature1 valid, not the whole file: " +
                              std::to_string(both.size() - first.size()) + " bytes are outside what it signed"))
            << valid.Text();
        EXPECT_TRUE(valid.Has("signature Second valid")) << valid.Text();
        EXPECT_TRUE(valid.Has("signatures 2 valid 2 not the whole file 1")) << valid.Text();
    }
}

// An update appended to a signed file: `object` (its text, numbered `id`)
// replaces the object of that number.
std::string AppendUpdate(const std::string& bytes, int id, const std::string& object) {
    const size_t startxref = bytes.rfind("startxref");
    const long long previous = std::atoll(bytes.c_str() + startxref + 9);
    const size_t sizeAt = bytes.rfind("/Size ");
    const long long size = std::atoll(bytes.c_str() + sizeAt + 6);
    std::string update = std::to_string(id) + " 0 obj\n" + object + "\nendobj\n";
    const size_t xref = bytes.size() + update.size();
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", bytes.size());
    update += "xref\n" + std::to_string(id) + " 1\n" + entry + "trailer\n<< /Size " + std::to_string(size) +
              " /Root 1 0 R /Prev " + std::to_string(previous) + " >>\nstartxref\n" + std::to_string(xref) +
              "\n%%EOF\n";
    return bytes + update;
}

// What a valid signature says is only as much as it knows: a file changed
// after signing by an appended update keeps a valid signature, but never
// the status of a file signed whole.
TEST_F(PadSigning, FileChangedAfterSigningDoesNotValidateWhole) {
    const std::string out = folder_ + "/signed.pdf";
    ASSERT_EQ(Sign("", MakePdf(folder_, 0), out).status, 0);
    const std::string bytes = ReadFile(out);
    const std::string content = "BT /F1 24 Tf 72 700 Td (Contract void) Tj ET";
    const struct {
        const char* name;
        std::string changed;
    } cases[] = {
        {"page content replaced",
         AppendUpdate(bytes, 4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                                    "\nendstream")},
        {"bytes appended", bytes + "% a comment after the end\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string changed = folder_ + "/changed.pdf";
        WriteFile(changed, c.changed);
        const HostRun valid = Validate("", changed);
        EXPECT_EQ(valid.status, 4) << valid.Text();
        EXPECT_TRUE(valid.Has("signature Signature1 valid, not the whole file: " +
                              std::to_string(c.changed.size() - bytes.size()) + " bytes are outside what it signed"))
            << valid.Text();
        EXPECT_TRUE(valid.Has("signatures 1 valid 1 not the whole file 1")) << valid.Text();
    }
}

// A form that refers to one signature field many times holds one signature.
TEST_F(PadSigning, FieldReferredToManyTimesCountsOnce) {
    for (const size_t references : {2, 200000}) {
        SCOPED_TRACE(references);
        std::string pdf = pdfhost::SamplePdfWithField("Signature1");
        std::string list;
        for (size_t i = 0; i < references; ++i) list += "6 0 R ";
        const size_t fields = pdf.find("/Fields [6 0 R]");
        ASSERT_NE(fields, std::string::npos);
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
    WriteFile(covered, bytes.substr(0, first) + bytes.substr(second, length));
    std::string sum;
    ASSERT_EQ(RunProgram({"sha1sum", covered}, &sum), 0);
    std::string value = bytes.substr(first + 1, second - first - 2);
    const size_t declared = 4 + std::stoul(value.substr(4, 4), nullptr, 16);
    value.resize(declared * 2);
    const HostRun run = RunHost(LoadAndInit("", TablesPath("full")) + "call 76 default record digest=" +
                                sum.substr(0, 40) + " value=" + value + "\nunload\n");
    ASSERT_EQ(run.status, 0) << run.Text();
    ASSERT_EQ(run.CallAnswers().size(), 1u) << run.Text();
    EXPECT_EQ(run.CallAnswers()[0], "1 result digest=7 id=4 trustFlags=65535") << run.Text();
}

// Page objects 1 to 5 as the samples have them, the catalog and the page
// given their extra keys, followed by `more`.
std::string PdfWithForm(const std::string& catalogExtra, const std::string& pageExtra,
                        const std::vector<std::string>& more) {
    const std::string content = "BT /F1 24 Tf 72 700 Td (Contract) Tj ET";
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> " +
            pageExtra + " >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    objects.insert(objects.end(), more.begin(), more.end());
    return pdfhost::AssemblePdf(objects);
}

// Ghostscript reads every page without an error.
bool GhostscriptOpens(const std::string& pdf) {
    std::string said;
    return RunProgram({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=nullpage", pdf}, &said) == 0 &&
           said.find("rror") == std::string::npos;
}

struct ReaderCase {
    const char* name;
    std::string field;  // the field signed, by its full name
    bool fieldShowsInk;  // other ink than the signature's below the page's text
    bool ghostscriptOpensInput;
    bool pdfsigSeesValue;  // poppler finds no value on a field whose widget is a kid
    std::function<std::string(const std::string& folder)> make;  // the input's path
};

class ReadersOpenSignedFiles : public PadSigning, public ::testing::WithParamInterface<ReaderCase> {};

// Every file signed opens in qpdf, poppler and Ghostscript without repair,
// shows the signature where its field is and validates, whatever form its
// input's cross-references took and wherever its header began.
TEST_P(ReadersOpenSignedFiles, SignedFileOpensEverywhere) {
    const ReaderCase& c = GetParam();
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
    EXPECT_EQ(listed.find("Signed Ranges: [0 - " + std::to_string(first) + "], [" + std::to_string(second) + " - " +
                          std::to_string(second + length) + "]") != std::string::npos,
              c.pdfsigSeesValue)
        << listed;
    // Ghostscript opens the signed file as it opens the input (it opens
    // no file whose cross-reference stream follows bytes before the header).
    EXPECT_EQ(GhostscriptOpens(in), c.ghostscriptOpensInput);
    EXPECT_EQ(GhostscriptOpens(out), c.ghostscriptOpensInput);

    const auto [inside, nearby] = InkOnPage(out, folder_);
    EXPECT_GT(inside, 20);
    EXPECT_EQ(nearby > 0, c.fieldShowsInk) << nearby;
    const HostRun valid = Validate("", out);
    EXPECT_EQ(valid.status, 0) << valid.Text();
    EXPECT_TRUE(valid.Has("signature " + c.field + " valid")) << valid.Text();
    EXPECT_TRUE(valid.Has("signatures 1 valid 1")) << valid.Text();
}

std::string Classic(const std::string& folder) { return MakePdf(folder, 0); }

std::string Streams(const std::string& folder) {
    const std::string packed = folder + "/packed.pdf";
    return RunProgram({"qpdf", "--object-streams=generate", MakePdf(folder, 0), packed}) == 0 ? packed : "";
}

// Bytes before the header, which readers skip: the file's offsets count from "%PDF-".
std::function<std::string(const std::string&)> Prefixed(std::function<std::string(const std::string&)> make) {
    return [make](const std::string& folder) {
        const std::string path = folder + "/prefixed.pdf";
        WriteFile(path, "Received by the scanning desk\r\n" + ReadFile(make(folder)));
        return path;
    };
}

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

INSTANTIATE_TEST_SUITE_P(
    Inputs, ReadersOpenSignedFiles,
    ::testing::Values(ReaderCase{"classic", "Signature1", false, true, true, Classic},
                      ReaderCase{"streams", "Signature1", false, true, true, Streams},
                      ReaderCase{"prefixed", "Signature1", false, true, true, Prefixed(Classic)},
                      ReaderCase{"prefixed_streams", "Signature1", false, false, true, Prefixed(Streams)},
                      ReaderCase{"widget_kid", "Signature1", false, true, false, WidgetKid},
                      ReaderCase{"field_under_parent", "Form.Signature1", false, true, true, UnderParent},
                      ReaderCase{"needs_appearances", "Signature1", true, true, true, NeedsAppearances}),
    [](const auto& info) { return std::string(info.param.name); });

// The file's offset of object `id` in its cross-reference table made to
// point into the header: the object is met only when it is read.
std::string MisplacedObject(int id) {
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
    const size_t offset = damaged.rfind("startxref\n") + 10;
    damaged.replace(offset, damaged.find('\n', offset) - offset, "9");  // into the header
    const std::string damagedPath = folder_ + "/damaged.pdf";
    WriteFile(damagedPath, damaged);
    const std::string encrypted = folder_ + "/encrypted.pdf";
    ASSERT_EQ(RunProgram({"qpdf", "--encrypt", "", "owner", "256", "--", MakePdf(folder_, 0), encrypted}), 0);
    const std::string noCatalog = folder_ + "/no-catalog.pdf";
    WriteFile(noCatalog, pdfhost::AssemblePdf({"42"}));
    const std::string pageLoop = folder_ + "/page-loop.pdf";
    WriteFile(pageLoop, pdfhost::AssemblePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                              "<< /Type /Pages /Kids [2 0 R] /Count 1 >>"}));
    const std::string badPage = folder_ + "/bad-page.pdf";
    WriteFile(badPage, MisplacedObject(3));
    const std::string badFont = folder_ + "/bad-font.pdf";
    WriteFile(badFont, MisplacedObject(5));
    const std::string noRect = folder_ + "/no-rect.pdf";
    std::string withoutRect = pdfhost::SamplePdfWithField("Signature1");
    withoutRect.replace(withoutRect.find("/Rect [72 72 272 132]"), 21, "/Rect 5" + std::string(14, ' '));
    WriteFile(noRect, withoutRect);
    const std::string turned = folder_ + "/turned.pdf";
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
        WriteFile(record_, "");
        const std::string out = folder_ + "/signed.pdf";
        const HostRun sign = Sign("", c.in, out);
        EXPECT_EQ(sign.status, 2) << sign.Text();
        EXPECT_FALSE(sign.Starting(c.said).empty()) << sign.Text();
        EXPECT_FALSE(InOrder(Record(), {"capture created"})) << Joined(Record());
        EXPECT_FALSE(FileExists(out));
        EXPECT_EQ(Leftovers(folder_), "");
    }
}

// A capture that gave no signature has nothing to sign with: no file.
TEST_F(PadSigning, EmptySignatureIsNotWritten) {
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
    const HostRun run = RunHost(LoadAndInit("", TablesPath("full")) + "pdf " + in +
                                "\ncall 60 default record field=\"Signature of the patient\"  # the patient's\n"
                                "unload\n");
    ASSERT_EQ(run.status, 0) << run.Text();
    EXPECT_TRUE(InOrder(Record(), {"capture call 9 BSTR \"Signature of the patient\""})) << Joined(Record());
}

TEST_F(PadSigning, FieldThatHoldsASignatureIsRefused) {
    const std::string once = folder_ + "/once.pdf";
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
    const Case cases[] = {
        {131070, 0, "value size 65539"},
        {131072, 2,
         "sign: the captured signature is too long: its value takes 65540 bytes, a value holds at most 65539 "
         "(a signature string of at most 131070 hexadecimal characters)"},
    };
    for (const Case& c : cases) {
        Script("capture = accept\nsignature = " + std::string(c.characters, 'A') + "\n");
        const std::string out = folder_ + "/long.pdf";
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
        const HostRun sign = RunPdfhost({"sign", PluginPath(""), TablesPath("full"), in, out, "--field", c.utf8});
        ASSERT_EQ(sign.status, 0) << sign.Text();
        EXPECT_TRUE(sign.Has("field " + c.utf8 + " taken")) << sign.Text();
        EXPECT_TRUE(InOrder(Record(), {"capture call 9 BSTR \"" + orvo::com::EscapeText(c.utf8) + "\""}))
            << Joined(Record());
        EXPECT_EQ(Validate("", out).status, 0);
    }
}

TEST(PadControlsMissing, SignSaysWhatToRegister) {
    // A registry of its own, where nothing is registered.
    const std::string root = MakeTempFolder("unregistered");
    const char* saved = std::getenv("ORVO_ROOT");
    const std::string before = saved ? saved : "";
    setenv("ORVO_ROOT", root.c_str(), 1);
    const std::string in = root + "/in.pdf";
    WriteFile(in, pdfhost::SamplePdf(0));
    const HostRun sign = RunPdfhost({"sign", PluginPath(""), TablesPath("full"), in, root + "/out.pdf"});
    setenv("ORVO_ROOT", before.c_str(), 1);
    EXPECT_EQ(sign.status, 1) << sign.Text();
    EXPECT_TRUE(sign.Has("cancelled")) << sign.Text();
    for (const char* clsid : {orvo::pad::kCaptureClassId, orvo::pad::kPadClassId}) {
        bool said = false;
        for (const std::string& line : sign.Starting("sign: the ")) {
            said = said || (line.find(clsid) != std::string::npos && line.find("register") != std::string::npos &&
                            line.find("padcontrol.so") != std::string::npos);
        }
        EXPECT_TRUE(said) << clsid << "\n" << sign.Text();
    }
}

}  // namespace
}  // namespace pdfplugin_test
