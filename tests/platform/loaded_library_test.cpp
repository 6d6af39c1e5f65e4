#include <gtest/gtest.h>

#include <string>

#include "platform/helpers/loaded_library.h"

namespace {

struct Absent {
    int (*entry)();
};
struct Lacking {
    int (*entry)();
};

template <typename Table>
bool BindEntry(void* library, Table* table, const char* name) {
    return orvo::library::Bind(library, name, &table->entry);
}

// A library that cannot be opened, or lacks an entry point the program
// binds, is no feature, and the line says which library and why.
TEST(LoadedLibrary, AMissingLibraryOrEntryPointIsNamed) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(orvo::library::TableOnce<Absent>(
                  "libno-such-library.so.9", [](void* so, Absent* t) { return BindEntry(so, t, "entry"); }),
              nullptr);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("cannot load libno-such-library.so.9: "), std::string::npos) << said;

    testing::internal::CaptureStderr();
    EXPECT_EQ(orvo::library::TableOnce<Lacking>(
                  "libc.so.6", [](void* so, Lacking* t) { return BindEntry(so, t, "no_such_entry_point"); }),
              nullptr);
    said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("libc.so.6 lacks an entry point: "), std::string::npos) << said;
    EXPECT_NE(said.find("no_such_entry_point"), std::string::npos) << said;
}

}  // namespace
