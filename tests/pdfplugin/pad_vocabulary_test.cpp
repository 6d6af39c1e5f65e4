// The pad's vocabulary is one name per id: the stand-ins declare their
// members under it, and their type library describes them under it.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <set>
#include <span>
#include <string>

#include "platform/com/pad_ids.h"
#include "platform/com/type_library.h"
#include "tools/padcontrol/pad_controls.h"

// The embedded type library, as bytes plus a length, is handed to LoadTypeLibrary as one span.
extern const char kPadControlsTypeLibrary[];
extern const std::size_t kPadControlsTypeLibrarySize;

namespace padcontrol {
namespace {

namespace pad = orvo::pad;

// Ties one list of id and name pairs to the name the type library gives its interface.
struct Vocabulary {
    const char* what;
    std::span<const pad::MemberName> names;
    const char* typeInterface;
};

const Vocabulary kVocabularies[] = {
    {"pad", pad::kPadMembers, "_DPad"},
    {"pad events", pad::kPadEvents, "_DPadEvents"},
    {"capture", pad::capture::kMembers, "_DCapture"},
};

// The sets are rebuilt for each vocabulary, so the same id may appear in two different
// vocabularies.
TEST(PadVocabulary, EachIdHasOneNameAndEachNameOneId) {
    for (const Vocabulary& v : kVocabularies) {
        std::set<orvo::com::DispId> ids;
        std::set<std::string> names;
        for (const pad::MemberName& member : v.names) {
            EXPECT_TRUE(ids.insert(member.id).second) << v.what << " " << member.id;
            EXPECT_TRUE(names.insert(member.name).second) << v.what << " " << member.name;
        }
    }
}

TEST(PadVocabulary, TheStandInsDeclareEveryIdUnderItsName) {
    // The controls are built with no script named in the environment.
    unsetenv("ORVO_PAD_SCRIPT");
    PadControl padControl;
    CaptureControl captureControl;
    const struct {
        const Vocabulary& vocabulary;
        const orvo::com::DispatchTable& table;
    } cases[] = {{kVocabularies[0], padControl.Members()}, {kVocabularies[2], captureControl.Members()}};
    for (const auto& c : cases) {
        // Equal sizes, plus a found entry for each id, mean the table holds nothing beyond the
        // vocabulary. This relies on the ids being unique, which the test above checks.
        EXPECT_EQ(c.table.Entries().size(), c.vocabulary.names.size()) << c.vocabulary.what;
        for (const pad::MemberName& member : c.vocabulary.names) {
            const auto* entry = c.table.Find(member.id);
            ASSERT_NE(entry, nullptr) << c.vocabulary.what << " " << member.name;
            EXPECT_EQ(entry->info.name, member.name) << c.vocabulary.what << " " << member.id;
        }
    }
    std::vector<std::string> events;
    for (const orvo::com::MemberInfo& event : padControl.Events().Events()) events.push_back(event.name);
    std::vector<std::string> expected;
    for (const pad::MemberName& event : pad::kPadEvents) expected.push_back(event.name);
    EXPECT_EQ(events, expected);
}

TEST(PadVocabulary, TheTypeLibraryDescribesEachMemberUnderItsName) {
    orvo::com::TypeLibrary library;
    std::string error;
    ASSERT_EQ(orvo::com::LoadTypeLibrary({kPadControlsTypeLibrary, kPadControlsTypeLibrarySize}, &library, &error),
              orvo::com::kOk)
        << error;
    for (const Vocabulary& v : kVocabularies) {
        const orvo::com::TypeInterface* described = library.FindInterface(v.typeInterface);
        ASSERT_NE(described, nullptr) << v.typeInterface;
        // Only one direction is checked: each member the library describes must have a vocabulary
        // name. A vocabulary member that the library leaves out passes.
        for (const orvo::com::TypeMember& member : described->members) {
            const char* name = pad::NameOf(v.names, member.id);
            ASSERT_NE(name, nullptr) << v.typeInterface << " " << member.id;
            EXPECT_EQ(member.name, name) << v.typeInterface << " " << member.id;
        }
    }
}

}  // namespace
}  // namespace padcontrol
