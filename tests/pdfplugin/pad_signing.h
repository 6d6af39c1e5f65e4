// What the tests that sign and validate real PDF files share: a fixture
// with the pad stand-ins registered and scripted, and small PDF builders.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "pdfhost_runner.h"

namespace pdfplugin_test {

// Strokes the scripted pad answers with.
extern const char kStrokes[];

// The sample page turned by `rotate` degrees, written as `folder`/in.pdf.
std::string MakePdf(const std::string& folder, int rotate);

// Page objects 1 to 5 as the samples have them, the catalog and the page
// given their extra keys, followed by `more`.
std::string PdfWithForm(const std::string& catalogExtra, const std::string& pageExtra,
                        const std::vector<std::string>& more);

// An update appended to a file whose last section is a table: `object`
// (its text, numbered `id`) replaces the object of that number; an empty
// text frees the number.
std::string AppendUpdate(const std::string& bytes, int id, const std::string& object);
// The same with several objects in one update, by number; numbers past the
// file's /Size grow it.
std::string AppendUpdate(const std::string& bytes, const std::map<int, std::string>& objects);

// The numbers of the first "/ByteRange [...]" at or after `from` rewritten
// in place: the signer pads them to a fixed width, so nothing moves.
void SetRange(std::string& bytes, size_t from, const std::vector<long long>& numbers);

// True when `wanted` appears in `lines` in this order (others may lie between).
bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted);

// Temp files a failed write left beside its target.
std::string Leftovers(const std::string& folder);

std::string Joined(const std::vector<std::string>& lines);

class PadSigning : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void Script(const std::string& text);
    // "PenvossPdf.ini" in the mapped Windows folder.
    void Settings(const std::string& text);
    HostRun Sign(const std::string& build, const std::string& in, const std::string& out);
    HostRun Validate(const std::string& build, const std::string& path);
    std::vector<std::string> Record() const;

    std::string folder_;
    std::string record_;
};

}  // namespace pdfplugin_test
