// Side-file names, the results file and the word processor's generations.
#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

#include "controls/signing/logic/side_files.h"
#include "controls/signing/logic/word_generation.h"
#include "support/test_env.h"

namespace nimbrex {
namespace {

// One row: the document name, the side extension, and the expected side-file name, or nullopt when
// no side file may be made.
struct SideCase {
    const char* fileName;
    const char* extension;
    std::optional<std::string> side;
};

// The cases show every ".rtf" in the base name, in any letter case, replaced by the extension
// ("a.rtfx" gives "A.TMPX"), and the base name upper-cased while its folders stay as they are. A
// base name with no ".rtf" gets nullopt.
TEST(SideFiles, Names) {
    const SideCase cases[] = {
        {"a.rtf", ".tmp", "A.TMP"},
        {"Report.RTF", ".cls", "REPORT.CLS"},
        {"docs/Case/a.rtf", ".txt", "docs/Case/A.TXT"},   // folders keep their spelling
        {"x.rtf.rtf", ".tmp", "X.TMP.TMP"},
        {"a.rtfx", ".tmp", "A.TMPX"},
        {"notes.doc", ".tmp", std::nullopt},              // would be the document itself
        {"noextension", ".cls", std::nullopt},
        {"x.rtf/a.doc", ".tmp", std::nullopt},            // ".rtf" only in a folder
    };
    for (const SideCase& c : cases) EXPECT_EQ(SideFileName(c.fileName, c.extension), c.side) << c.fileName;
}

// The action is the first line, ended by "\r\n", "\n" or "\r", and cut to 200 characters. An empty
// file, a leading line break or a missing file gives "".
TEST(SideFiles, UserActionIsTheFirstLine) {
    const std::string folder = orvo::test::MakeTempFolder("results");
    const std::string longLine(250, 'x');
    const std::pair<std::string, std::string> cases[] = {
        {"SAVED\r\nY\r\n", "SAVED"},
        {"SAVED\nY\n", "SAVED"},
        {"SAVED\rY", "SAVED"},
        {"no end", "no end"},
        {longLine + "\r\n", longLine.substr(0, 200)},
        {"", ""},
        {"\r\nSECOND", ""},
    };
    for (const auto& [text, action] : cases) {
        orvo::test::WriteFile(folder + "/A.TMP", text);
        EXPECT_EQ(ReadUserAction(folder + "/A.TMP"), action) << text;
    }
    EXPECT_EQ(ReadUserAction(folder + "/MISSING.TMP"), "");
    // A results file that is a link is not read: its target's first line is not the user's action.
    orvo::test::WriteFile(folder + "/secret", "PASSWORD=x\n");
    // B.TMP is made a link to another file in the same folder, and it must read as "".
    ASSERT_EQ(::symlink((folder + "/secret").c_str(), (folder + "/B.TMP").c_str()), 0);
    EXPECT_EQ(ReadUserAction(folder + "/B.TMP"), "");
    // ResultsFileText writes the title and the action each followed by "\r\n", with commas left as
    // they are. ToolbarCode returns a non-empty code unchanged; an empty code gives "4" only for
    // the exact "VIEW", and "Y" otherwise.
    EXPECT_EQ(ResultsFileText("Title, with comma", "Y"), "Title, with comma\r\nY\r\n");
    EXPECT_EQ(ToolbarCode("", "VIEW"), "4");
    EXPECT_EQ(ToolbarCode("", "view"), "Y");
    EXPECT_EQ(ToolbarCode("T7", "VIEW"), "T7");
}

// The major number picks the generation: 8 to 11 map one to one, and 12 through 19 all use Word11
// with version 12. "7.0", "20.0" and an empty text are refused, while "1" and "1.5" are accepted
// as unknown with no generation and version 0.
TEST(WordGenerations, FromTheVersionText) {
    struct Case {
        const char* text;
        GenerationChoice::Outcome outcome;
        WordGeneration generation;
        int version;
    };
    const Case cases[] = {
        {"8.0", GenerationChoice::Use, WordGeneration::Word8, 8},
        {"9.0", GenerationChoice::Use, WordGeneration::Word9, 9},
        {"10.0", GenerationChoice::Use, WordGeneration::Word10, 10},
        {"11.0", GenerationChoice::Use, WordGeneration::Word11, 11},
        {"12.0", GenerationChoice::Use, WordGeneration::Word11, 12},
        {"16.0", GenerationChoice::Use, WordGeneration::Word11, 12},
        {"19.9", GenerationChoice::Use, WordGeneration::Word11, 12},
        {"1.5", GenerationChoice::AcceptUnknown, WordGeneration::None, 0},
        {"1", GenerationChoice::AcceptUnknown, WordGeneration::None, 0},
        {"7.0", GenerationChoice::Refuse, WordGeneration::None, 0},
        {"20.0", GenerationChoice::Refuse, WordGeneration::None, 0},
        {"", GenerationChoice::Refuse, WordGeneration::None, 0},
    };
    for (const Case& c : cases) {
        const GenerationChoice choice = ChooseGeneration(c.text);
        EXPECT_EQ(choice.outcome, c.outcome) << c.text;
        EXPECT_EQ(choice.generation, c.generation) << c.text;
        EXPECT_EQ(choice.version, c.version) << c.text;
    }
}

}  // namespace
}  // namespace nimbrex
