// The in-memory profile store.
#include <gtest/gtest.h>

#include "launcher/app/connection_store.h"

namespace {

// Setting a value under an empty key, through either setter, must not create the profile. Only the
// first real key ("host") brings "New" into existence, and it then holds exactly that one field.
// Lookups on an unknown profile give "" or nullptr rather than failing.
TEST(ConnectionStore, SettersAndLookups) {
    ConnectionStore store;
    store.SetConnectionValue("New", "", "x");
    EXPECT_FALSE(store.HasConnection("New")) << "an empty key creates nothing";
    store.SetClientToken("New", "", "x");
    EXPECT_FALSE(store.HasConnection("New"));

    store.SetConnectionValue("New", "host", "h");
    ASSERT_TRUE(store.HasConnection("New"));
    EXPECT_EQ(store.FindConnection("New")->GetFields().size(), 1u) << "no implicit title field";
    EXPECT_EQ(store.GetConnectionValue("New", "title"), "");
    EXPECT_EQ(store.GetConnectionValue("Unknown", "host"), "");
    EXPECT_EQ(store.FindConnection("Unknown"), nullptr);

    EXPECT_FALSE(store.GetBoolParameter("advanced_mode", false));
    store.SetBoolParameter("advanced_mode", true);
    EXPECT_TRUE(store.GetBoolParameter("advanced_mode", false));
    EXPECT_EQ(store.GetParameter("default_connection", "dflt"), "dflt");
    store.SetParameter("default_connection", "New");

    // Clear empties the profile list but keeps the parameters, so the bool and string parameters
    // set just before are read back unchanged.
    store.Clear();
    EXPECT_TRUE(store.GetTitles().empty());
    EXPECT_TRUE(store.GetBoolParameter("advanced_mode", false)) << "parameters survive Clear";
    EXPECT_EQ(store.GetParameter("default_connection"), "New");

    store.SetConnectionValue("A", "host", "a");
    // Removing a profile that never existed is expected to do nothing.
    store.RemoveConnection("A");
    store.RemoveConnection("absent");
    EXPECT_FALSE(store.HasConnection("A"));
}

// CopyTo replaces the target's fields and client tokens outright instead of merging them, so
// "user" and "stale" vanish. The token keys come back in insertion order (k2, k1), not sorted.
TEST(ConnectionStore, CopyToReplacesBothMaps) {
    Connection source;
    source.SetValue("host", "h");
    source.SetClientToken("k2", "2");
    source.SetClientToken("k1", "1");
    Connection target;
    target.SetValue("user", "old");
    target.SetClientToken("stale", "s");
    source.CopyTo(&target);
    EXPECT_EQ(target.GetValue("user"), "");
    EXPECT_EQ(target.GetValue("host"), "h");
    EXPECT_EQ(target.GetClientTokenKeys(), (std::vector<std::string>{"k2", "k1"}));
    EXPECT_EQ(target.GetClientToken("stale"), "");
}

}  // namespace
