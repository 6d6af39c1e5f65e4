/*
 * Gives the signing tests a fixture and a few helpers that build or patch PDF bytes as plain
 * strings. SetUp makes a temp folder, registers the pad controls through comhost, points
 * ORVO_PAD_RECORD at a record file in that folder, and writes a default script that accepts the
 * capture. Script rewrites the same pad.script path and re-points ORVO_PAD_SCRIPT, so a call in a
 * test body replaces the default before the next Sign. Sign and Validate run pdfhost as a child
 * program. Record reads back whatever lines the record file holds at that moment.
 */
#include "pad_signing.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/helpers/files.h"
#include "platform/winapi/private_profile.h"
#include "support/test_env.h"
#include "tools/pdfhost/sample_pdf.h"

namespace pdfplugin_test {

using orvo::test::FileExists;
using orvo::test::ReadFile;
using orvo::test::WriteFile;

// Two groups split by ';', each a run of x,y pairs separated by blanks; SetUp, and tests that
// rewrite the script, put it after "strokes = ".
const char kStrokes[] = "100,100 300,400 500,100 700,400; 900,300 1200,300 1500,100";

// The name is always in.pdf, so a second call in the same folder overwrites the first input.
std::string MakePdf(const std::string& folder, int rotate) {
    const std::string path = folder + "/in.pdf";
    WriteFile(path, pdfhost::SamplePdf(rotate));
    return path;
}

// The references 2 0 R to 5 0 R follow the order of this vector, so objects in `more` take numbers
// from 6 on; tests that pass `more` refer to them as 6 0 R and 7 0 R.
std::string PdfWithForm(const std::string& catalogExtra, const std::string& pageExtra,
                        const std::vector<std::string>& more) {
    // /Length is computed from content.size(), so it stays right if this text changes.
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

// Requires both "startxref" and "/Size " in `bytes`; the last of each is taken, so it works on a
// file that already has updates. For bytes of 1000 characters and objects {6: text}, the body "6 0
// obj…" starts at 1000, the table gets "6 1" and "0000001000 00000 n", and /Size becomes the
// larger of the old size and 7.
std::string AppendUpdate(const std::string& bytes, const std::map<int, std::string>& objects) {
    const size_t startxref = bytes.rfind("startxref");
    // 9 skips the word "startxref"; atoll skips the newline after it and reads the previous
    // section's offset for /Prev.
    const long long previous = std::atoll(bytes.c_str() + startxref + 9);
    const size_t sizeAt = bytes.rfind("/Size ");
    // 6 skips "/Size "; the old size is the floor for the new one.
    long long size = std::atoll(bytes.c_str() + sizeAt + 6);
    std::string update;
    std::string table = "xref\n";
    for (const auto& [id, object] : objects) {
        char entry[32];
        // The offset is where this object's text will begin: the old file plus the bodies already
        // appended. A freed number gets an 'f' entry with generation 1 and writes no body.
        std::snprintf(entry, sizeof entry, object.empty() ? "0000000000 00001 f \n" : "%010zu 00000 n \n",
                      bytes.size() + update.size());
        table += std::to_string(id) + " 1\n" + entry;
        if (!object.empty()) update += std::to_string(id) + " 0 obj\n" + object + "\nendobj\n";
        // The size must exceed the highest number used, so an id of 9 in a file of /Size 6 grows
        // it to 10.
        size = std::max<long long>(size, id + 1);
    }
    // The table begins right after the last body, and the new startxref points there.
    const size_t xref = bytes.size() + update.size();
    // /Root is always object 1, and /Prev chains this section to the previous one.
    return bytes + update + table + "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R /Prev " +
           std::to_string(previous) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

std::string AppendUpdate(const std::string& bytes, int id, const std::string& object) {
    return AppendUpdate(bytes, std::map<int, std::string>{{id, object}});
}

// 12 is the length of "/ByteRange [". The new numbers are padded with blanks to the old width, so
// no later offset moves. For example, "0 840 960 2000" could become "0 10 20 30" followed by four
// blanks. ASSERT_LE stops the helper, and fails the test, when the new text is wider than the old.
void SetRange(std::string& bytes, size_t from, const std::vector<long long>& numbers) {
    const size_t open = bytes.find("/ByteRange [", from) + 12;
    const size_t close = bytes.find(']', open);
    std::string text;
    for (long long number : numbers) text += (text.empty() ? "" : " ") + std::to_string(number);
    ASSERT_LE(text.size(), close - open);
    text.resize(close - open, ' ');
    bytes.replace(open, text.size(), text);
}

// A greedy in-order match where each wanted entry only needs to be a prefix of a line. For lines
// {"a1","b","a2"} and wanted {"a","a"}, the result is true. An empty `wanted` is always true.
bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted) {
    size_t at = 0;
    for (const std::string& line : lines) {
        if (at < wanted.size() && line.rfind(wanted[at], 0) == 0) ++at;
    }
    return at == wanted.size();
}

// Names are joined with a trailing blank, so a folder with no temp file gives "", which is what
// the tests compare against.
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

// The folder comes first because the record and the script both live in it. A failed registration
// stops SetUp and shows comhost's output.
void PadSigning::SetUp() {
    folder_ = orvo::test::MakeTempFolder("sign");
    std::string out;
    ASSERT_TRUE(RegisterPadControls(&out)) << out;
    record_ = folder_ + "/pad.record";
    setenv("ORVO_PAD_RECORD", record_.c_str(), 1);
    // The default script accepts the capture with kStrokes and gives the answers "Approved" and
    // "further", which the tests later find in the record.
    Script(std::string("capture = accept\nstrokes = ") + kStrokes + "\nreason = Approved\ntext = further\n");
}

// Both variables are unset, so a later test in the same process does not read this test's record
// or script.
void PadSigning::TearDown() {
    unsetenv("ORVO_PAD_RECORD");
    unsetenv("ORVO_PAD_SCRIPT");
}

void PadSigning::Script(const std::string& text) {
    const std::string path = folder_ + "/pad.script";
    WriteFile(path, text);
    setenv("ORVO_PAD_SCRIPT", path.c_str(), 1);
}

void PadSigning::Settings(const std::string& text) {
    const std::string path = orvo::ini::ResolveProfilePath("PenvossPdf.ini");
    ASSERT_TRUE(orvo::files::MakeFolders(orvo::files::FolderOf(path)));
    WriteFile(path, text);
}

HostRun PadSigning::Sign(const std::string& build, const std::string& in, const std::string& out) {
    // An empty build means the current plugin with the "full" tables; any other build uses its own
    // table set.
    return RunPdfhost({"sign", PluginPath(build), TablesPath(build.empty() ? "full" : build), in, out});
}

HostRun PadSigning::Validate(const std::string& build, const std::string& path) {
    return RunPdfhost({"validate", PluginPath(build), TablesPath(build.empty() ? "full" : build), path});
}

// A record file that was never written reads as an empty list.
std::vector<std::string> PadSigning::Record() const {
    std::vector<std::string> lines;
    std::istringstream in(FileExists(record_) ? ReadFile(record_) : "");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace pdfplugin_test
