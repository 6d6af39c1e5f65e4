// The host's XML settings, the typed settings built from them and their
// application to the run options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/app/remote_config.h"
#include "launcher/app/runner_options.h"
#include "launcher/app/server_settings.h"

namespace {

// Wraps the body in the root element the settings expect, checks that it parses, and builds typed
// settings from a fresh RemoteConfig each time.
std::unique_ptr<ServerSettings> SettingsOf(const std::string& body) {
    RemoteConfig config;
    EXPECT_TRUE(config.Parse("<orvo_runner>" + body + "</orvo_runner>"));
    return ServerSettings::FromConfig(config);
}

TEST(HostSettings, TypedValuesWithMissingAndOddTexts) {
    struct Case {
        const char* body;
        bool enabled, efs;
        int zi5, bv4;
        bool savePassword;
    };
    // Booleans accept "TRUE", "1", "False" and "0", but "yes" leaves the default; enabled and
    // efs_required both default to true. Day counts take only a plain signed integer such as "-5"
    // or "+7". A suffix, empty text, a leading blank or a value beyond int range gives 0. Element
    // names match case-sensitively, so "SavePassword" is ignored. Text inside a child element is
    // not read, while CDATA counts as text.
    const Case cases[] = {
        {"", true, true, 0, 0, false},
        {"<disabled>TRUE</disabled>", false, true, 0, 0, false},
        {"<disabled>yes</disabled>", true, true, 0, 0, false},
        {"<disabled>1</disabled>", false, true, 0, 0, false},
        {"<efs_required>0</efs_required>", true, false, 0, 0, false},
        {"<efs_required>False</efs_required>", true, false, 0, 0, false},
        {"<zi5_purge_days>30</zi5_purge_days>", true, true, 30, 0, false},
        {"<zi5_purge_days>30d</zi5_purge_days>", true, true, 0, 0, false},
        {"<zi5_purge_days></zi5_purge_days>", true, true, 0, 0, false},
        {"<zi5_purge_days>-5</zi5_purge_days><bv4_purge_days>+7</bv4_purge_days>", true, true, -5, 7, false},
        {"<zi5_purge_days>99999999999</zi5_purge_days>", true, true, 0, 0, false},
        {"<zi5_purge_days> 3</zi5_purge_days>", true, true, 0, 0, false},
        {"<savePassword>true</savePassword>", true, true, 0, 0, true},
        {"<SavePassword>true</SavePassword>", true, true, 0, 0, false},
        {"<savePassword attr='x'><b>true</b></savePassword>", true, true, 0, 0, false},
        {"<savePassword><![CDATA[true]]></savePassword>", true, true, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        auto settings = SettingsOf(c.body);
        EXPECT_EQ(settings->enabled, c.enabled);
        EXPECT_EQ(settings->efs_required, c.efs);
        EXPECT_EQ(settings->zi5_purge_days, c.zi5);
        EXPECT_EQ(settings->bv4_purge_days, c.bv4);
        EXPECT_EQ(settings->savePassword, c.savePassword);
        // encrypt and encryptbv keep their defaults (true, false) for every body in the table.
        EXPECT_TRUE(settings->encrypt);
        EXPECT_FALSE(settings->encryptbv);
    }
}

TEST(HostSettings, RepeatedNamesAndDocumentOrder) {
    RemoteConfig config;
    // A repeated name gets "<" and a counter that all names share: the second "x" becomes "x<1"
    // and the second "y" becomes "y<2". Keys keep document order.
    ASSERT_TRUE(config.Parse("<orvo_runner><x>1</x><y>2</y><x>3</x><y>4</y></orvo_runner>"));
    EXPECT_EQ(config.GetEntries().Keys(), (std::vector<std::string>{"x", "y", "x<1", "y<2"}));
    EXPECT_EQ(config.GetString("x<1"), "3");

    // The counter keeps counting across parses of one object.
    ASSERT_TRUE(config.Parse("<orvo_runner><x>1</x><x>2</x></orvo_runner>"));
    // The second Parse replaces the entries but continues the counter, so the duplicate "x"
    // becomes "x<3".
    EXPECT_EQ(config.GetEntries().Keys(), (std::vector<std::string>{"x", "x<3"}));

    // Twelve tokens: "client_token<10" must not sort before "<2".
    std::string body;
    // This makes keys "client_token" through "client_token<11". A plain string sort would place
    // "<10" and "<11" before "<2", so only document order lets "K=11" win.
    for (int i = 0; i < 12; ++i) body += "<client_token>K=" + std::to_string(i) + "</client_token>";
    auto settings = SettingsOf(body);
    EXPECT_EQ(settings->GetClientToken("K"), "11") << "the last one in the document wins";
}

TEST(HostSettings, ClientTokens) {
    // Each token text is split at its first "=", so "D=x=y" gives "x=y" and "C" gives an empty
    // value. The upper-case element still counts as a token: it overrides A with 3, and A keeps
    // its first-seen place in the key list.
    auto settings = SettingsOf(
        "<client_token>A=1</client_token><client_token>B=2</client_token><CLIENT_TOKEN>A=3</CLIENT_TOKEN>"
        "<client_token>C</client_token><client_token>D=x=y</client_token>");
    EXPECT_EQ(settings->GetClientTokenKeys(), (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(settings->GetClientToken("A"), "3");
    EXPECT_EQ(settings->GetClientToken("B"), "2");
    EXPECT_EQ(settings->GetClientToken("C"), "");
    EXPECT_EQ(settings->GetClientToken("D"), "x=y");
    EXPECT_EQ(settings->GetClientToken("missing"), "");
}

TEST(HostSettings, ParseResults) {
    struct Case {
        const char* text;
        bool parses;
        size_t entries;
    };
    // The deep body opens 100000 nested elements and never closes them.
    const std::string deep = std::string("<orvo_runner>") + [] {
        std::string s;
        for (int i = 0; i < 100000; ++i) s += "<a>";
        return s;
    }();
    // A well-formed document with a foreign root still parses but yields no entries. Unclosed,
    // empty or very deep input fails and leaves no entries either.
    const Case cases[] = {
        {"<orvo_runner><a>1</a></orvo_runner>", true, 1},
        {"<other><a>1</a></other>", true, 0},
        {"<orvo_runner><a>1</a>", false, 0},
        {"", false, 0},
        {"<orvo_runner><a>&lt;b&gt;</a></orvo_runner>", true, 1},
        {deep.c_str(), false, 0},
    };
    for (const Case& c : cases) {
        // Only the first 60 characters are traced, so the deep case does not flood the output.
        SCOPED_TRACE(std::string(c.text).substr(0, 60));
        RemoteConfig config;
        EXPECT_EQ(config.Parse(c.text), c.parses);
        EXPECT_EQ(config.GetEntries().Size(), c.entries);
    }
    RemoteConfig entity;
    ASSERT_TRUE(entity.Parse("<orvo_runner><a> &lt;b&gt; </a></orvo_runner>"));
    EXPECT_EQ(entity.GetString("a"), " <b> ") << "entities decoded, blanks kept";

    // Under a foreign root "disabled" is not read, so the settings keep their defaults.
    RemoteConfig other;
    ASSERT_TRUE(other.Parse("<other><disabled>true</disabled></other>"));
    auto settings = ServerSettings::FromConfig(other);
    EXPECT_TRUE(settings->enabled);
    EXPECT_TRUE(settings->efs_required);
}

TEST(HostSettings, AppliedToRunOptions) {
    RunnerOptions options;
    // Without server settings, ApplyServerFlags leaves setProgram as the caller set it.
    options.SetSetProgram(true);
    options.ApplyServerFlags();
    EXPECT_TRUE(options.IsSetProgram()) << "no settings: nothing changes";

    RemoteConfig config;
    ASSERT_TRUE(config.Parse(
        "<orvo_runner><savePassword>true</savePassword><setProgram>false</setProgram>"
        "<supported_applications>H:h.exe:true;G:g.exe</supported_applications></orvo_runner>"));
    // Attaching the parsed host settings applies savePassword and setProgram to the options. The
    // host's application list ("H:h.exe:true;G:g.exe" gives titles H,G) is held by the server
    // settings, apart from the run's built-in table.
    options.SetServerSettings(&config);
    ASSERT_NE(options.GetServerSettings(), nullptr);
    EXPECT_TRUE(options.IsSavePassword());
    EXPECT_FALSE(options.IsSetProgram());
    const SupportedApplications* table = options.GetServerSettings()->GetSupportedApplications();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetTitlesText(true), "H,G");
    EXPECT_EQ(options.GetSupportedApplications()->GetTitlesText(true), "Solvane,Solvane Portal,Solvane UX")
        << "the run's own table is not the host's";

    RemoteConfig bare;
    // A root without supported_applications gives a null table, and passing nullptr detaches the
    // settings altogether.
    ASSERT_TRUE(bare.Parse("<orvo_runner/>"));
    options.SetServerSettings(&bare);
    EXPECT_EQ(options.GetServerSettings()->GetSupportedApplications(), nullptr);

    options.SetServerSettings(nullptr);
    EXPECT_EQ(options.GetServerSettings(), nullptr);
}

TEST(RunnerOptions, ResetKeepsApplicationsAndEnvironment) {
    RunnerOptions options;
    options.GetSupportedApplications()->SetFromText("Cmd:cmd.exe", true);
    options.AddEnvironment("SERVER_NAME=h");
    options.AddEnvironment("SERVER_NAME=h");
    options.SetUser("u");
    options.SetReplacePath("/tmp/x");
    options.SetBackToLogin(true);
    options.SetPort(4000);
    EXPECT_TRUE(options.IsReplacing());
    // Reset clears the per-run values (user, replace path, back-to-login, port). It keeps the
    // environment list, including the duplicate line, and the locked application table.
    options.Reset();
    EXPECT_EQ(options.GetUser(), "");
    EXPECT_FALSE(options.IsReplacing());
    EXPECT_FALSE(options.IsBackToLogin());
    EXPECT_EQ(options.GetPort(), 0);
    EXPECT_EQ(options.GetEnvironment(), (std::vector<std::string>{"SERVER_NAME=h", "SERVER_NAME=h"}));
    EXPECT_EQ(options.GetSupportedApplications()->GetTitlesText(true), "Cmd");
}

}  // namespace
