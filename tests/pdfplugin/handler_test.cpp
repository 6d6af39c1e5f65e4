// The signature handler's answers through the record: properties, sessions,
// readiness, operations, the error report, and what unload gives back.
#include <gtest/gtest.h>

#include <algorithm>

#include "pdfhost_runner.h"

namespace pdfplugin_test {
namespace {

// Exception text expected on an engine once one of its acquires was refused; it is compared
// verbatim, surrounding quotes included, because text answers are printed in quotes.
const std::string kErrorLiteral = "\"Error at File: ..\\sources\\DSHandler , Line: __LINE__\"";
// Exception text for index -1 on an engine that has recorded no refusal, or that has no record
// because the refusal happened on another engine.
const std::string kParameterText = "\"A parameter had an incorrect value. \"";

// One case: the tables build to load, the script lines run after init, and the single call whose
// printed answer is compared with `answer`.
struct AnswerCase {
    const char* name;
    const char* build;   // "" = current
    const char* before;  // script lines after init
    const char* call;    // the call whose answer counts
    // The answer as the host prints it after the call, for example "1", an atom line, a quoted
    // text, or none.
    std::string answer;
};

// Builds the whole script: load and init, the case's own lines, the checked call, destroying the
// engine the case made, then unload.
HostRun RunCase(const AnswerCase& c) {
    // An empty build loads the "full" tables; any other build loads tables of the same name, for
    // example "2004-11".
    const std::string tables = *c.build ? c.build : "full";
    // An engine the case made is the viewer's to destroy.
    const std::string cleanup = std::string(c.before).find("call 20") != std::string::npos ? "call 24 e1\n" : "";
    // `before` lines each end in a newline but `call` does not, so one is added before the cleanup
    // and unload lines.
    return RunHost(LoadAndInit(c.build, TablesPath(tables)) + c.before + c.call + "\n" + cleanup + "unload\n");
}

class HandlerAnswers : public ::testing::TestWithParam<AnswerCase> {};

// Counts the calls in a script, which is the index of the checked call's answer: kLogin holds one
// call, so the answer read is answers[1], and "call 20\ncall 44 e1 3 0\n" gives answers[2].
size_t CallsIn(const std::string& script) {
    size_t count = 0;
    // Searching again from at + 1 moves past the match just counted, so each "call " is counted
    // once.
    for (size_t at = script.find("call "); at != std::string::npos; at = script.find("call ", at + 1)) ++count;
    return count;
}

TEST_P(HandlerAnswers, CallAnswers) {
    const AnswerCase& c = GetParam();
    const HostRun run = RunCase(c);
    // A nonzero status stops the test before any answer is read; the full host text is printed for
    // diagnosis.
    ASSERT_EQ(run.status, 0) << run.Text();
    const auto answers = run.CallAnswers();
    const size_t at = CallsIn(c.before);
    // Makes sure the host printed an answer for the checked call, not only for the calls in
    // `before`.
    ASSERT_GT(answers.size(), at) << run.Text();
    EXPECT_EQ(answers[at], c.answer) << run.Text();
    // The handler must answer even null or unknown arguments without the host printing a fault
    // line.
    EXPECT_TRUE(run.Starting("fault").empty()) << run.Text();
}

// Case names come from the table; the same name, such as "unknown", may appear in several suites
// because each instantiation adds its own prefix.
std::string CaseName(const ::testing::TestParamInfo<AnswerCase>& info) { return info.param.name; }

// Authenticates the default engine with the user-interface flag set; authenticate_with_ui shows
// this answers 1, and isLoggedIn_after_login shows the engine is then logged in.
constexpr char kLogin[] = "call 64 default 1\n";
// Clears record slot 16, which RecordSlots shows holds the engine, so a null engine argument has
// nothing to fall back on.
constexpr char kNoEngine[] = "poke 16 null\n";
constexpr char kTwoAppearances[] = "appearance First\nappearance Second\n";
// Registers two appearances and then clears the engine, so appearances_no_engine_at_all gets its
// default 9 back instead of the count 2.
constexpr char kTwoAppearancesNoEngine[] = "appearance First\nappearance Second\npoke 16 null\n";

// Boolean properties take engine, name and default: a null engine uses the default engine unless
// slot 16 was cleared, names match case-sensitively, and a null or unknown name gives back the
// default, for example 5 or 9.
INSTANTIATE_TEST_SUITE_P(
    BooleanProperties, HandlerAnswers,
    ::testing::Values(
        AnswerCase{"signVisible", "", "", "call 28 default signVisible 0", "1"},
        AnswerCase{"signVisible_default_engine", "", "", "call 28 null signVisible 0", "1"},
        AnswerCase{"signVisible_no_engine_at_all", "", kNoEngine, "call 28 null signVisible 0", "0"},
        AnswerCase{"no_name", "", "", "call 28 default null 5", "5"},
        AnswerCase{"names_are_exact", "", "", "call 28 default SignVisible 0", "0"},
        AnswerCase{"signInvisible", "", "", "call 28 default signInvisible 0", "1"},
        AnswerCase{"signAuthor", "", "", "call 28 default signAuthor 0", "1"},
        AnswerCase{"docEncrypt", "", "", "call 28 default docEncrypt 1", "0"},
        AnswerCase{"docDecrypt", "", "", "call 28 default docDecrypt 1", "0"},
        AnswerCase{"exportContact", "", "", "call 28 default exportContact 0", "1"},
        AnswerCase{"signPKCS1", "", "", "call 28 default signPKCS1 0", "1"},
        AnswerCase{"signPKCS7", "", "", "call 28 default signPKCS7 1", "0"},
        AnswerCase{"signPKCS1Digest", "", "", "call 28 default signPKCS1Digest 1", "0"},
        AnswerCase{"signPKCS7DetachedDigest", "", "", "call 28 default signPKCS7DetachedDigest 1", "0"},
        AnswerCase{"signFDF", "", "", "call 28 default signFDF 0", "1"},
        AnswerCase{"signFDF_2004", "2004-11", "", "call 28 default signFDF 1", "0"},
        AnswerCase{"signCustomAP", "", "", "call 28 default signCustomAP 0", "1"},
        AnswerCase{"isLoggedIn_before_login", "", "", "call 28 default isLoggedIn 7", "0"},
        AnswerCase{"isLoggedIn_after_login", "", kLogin, "call 28 default isLoggedIn 7", "1"},
        AnswerCase{"isLoggedIn_other_engine", "", "call 20\ncall 64 e1 1\n", "call 28 default isLoggedIn 7", "0"},
        AnswerCase{"userInterface", "", "", "call 28 default userInterface 0", "1"},
        AnswerCase{"unknown", "", "", "call 28 default somethingElse 9", "9"}),
    CaseName);

// Atom properties answer a handler name that depends on the build, with 2007-04 answering like the
// current build; any other name, or no name, answers a null atom.
INSTANTIATE_TEST_SUITE_P(
    AtomProperties, HandlerAnswers,
    ::testing::Values(
        AnswerCase{"DigSigHandlerName", "", "", "call 32 default DigSigHandlerName", "atom \"Viewer.VezEdoz\""},
        AnswerCase{"PubSecHandlerName", "", "", "call 32 null PubSecHandlerName", "atom \"Viewer.VezEdoz\""},
        AnswerCase{"PubSecHandlerName_2007_04", "2007-04", "", "call 32 null PubSecHandlerName",
                   "atom \"Viewer.VezEdoz\""},
        AnswerCase{"handler_name_2004", "2004-11", "", "call 32 default DigSigHandlerName",
                   "atom \"Wexmoor.PenvossPlus\""},
        AnswerCase{"no_engine_at_all", "", kNoEngine, "call 32 null DigSigHandlerName", "atom \"Viewer.VezEdoz\""},
        AnswerCase{"other_name", "", "", "call 32 default uiName", "atom null"},
        AnswerCase{"no_name", "", "", "call 32 default null", "atom null"}),
    CaseName);

// The appearances count is the number registered on the host, 0 or 2; with no engine, an unknown
// name, or no name, the default comes back.
INSTANTIATE_TEST_SUITE_P(
    IntegerProperties, HandlerAnswers,
    ::testing::Values(
        AnswerCase{"version", "", "", "call 36 default version 0", "1"},
        AnswerCase{"version_no_engine_at_all", "", kNoEngine, "call 36 null version 0", "1"},
        AnswerCase{"appearances_none", "", "", "call 36 default appearances 9", "0"},
        AnswerCase{"appearances_two", "", kTwoAppearances, "call 36 null appearances 9", "2"},
        AnswerCase{"appearances_no_engine_at_all", "", kTwoAppearancesNoEngine,
                   "call 36 null appearances 9", "9"},
        AnswerCase{"unknown", "", "", "call 36 default other 42", "42"},
        AnswerCase{"no_name", "", "", "call 36 default null 42", "42"}),
    CaseName);

// For text properties the number is an index: appearances outside 0..1 answer none. For exception,
// a fresh engine answers the parameter text at -1 and an empty text otherwise, while after a
// refusal on that engine any index answers the error text.
INSTANTIATE_TEST_SUITE_P(
    TextProperties, HandlerAnswers,
    ::testing::Values(
        AnswerCase{"PubSecHandlerName", "", "", "call 40 default PubSecHandlerName 0", "\"Wexmoor.PenvossPlus\""},
        AnswerCase{"DigSigHandlerName", "", kNoEngine, "call 40 null DigSigHandlerName 0", "\"Wexmoor.PenvossPlus\""},
        AnswerCase{"uiName", "", "", "call 40 default uiName 0", "\"Wexmoor.PenvossPlus\""},
        AnswerCase{"uiName_2004", "2004-11", "", "call 40 default uiName 0",
                   "\"PenvossPlus Electronic Signature \""},
        AnswerCase{"DigSigHandlerName_2004", "2004-11", "", "call 40 default DigSigHandlerName 0",
                   "\"Wexmoor.PenvossPlus\""},
        AnswerCase{"loginPath", "", "", "call 40 default loginPath 0", "none"},
        AnswerCase{"loginName", "", kLogin, "call 40 default loginName 0", "none"},
        AnswerCase{"appearance_0", "", kTwoAppearances, "call 40 default appearances 0", "\"First\""},
        AnswerCase{"appearance_1", "", kTwoAppearances, "call 40 default appearances 1", "\"Second\""},
        AnswerCase{"appearance_past_the_end", "", kTwoAppearances, "call 40 default appearances 2", "none"},
        AnswerCase{"appearance_negative", "", kTwoAppearances, "call 40 default appearances -1", "none"},
        AnswerCase{"exception_fresh_index_minus_1", "", "", "call 40 default exception -1", kParameterText},
        AnswerCase{"exception_fresh_other_index", "", "", "call 40 default exception 0", "\"\""},
        AnswerCase{"exception_after_refused_acquire", "", "call 44 default 3 0\n", "call 40 default exception -1",
                   kErrorLiteral},
        AnswerCase{"exception_recorded_on_that_engine_only", "", "call 20\ncall 44 e1 3 0\n",
                   "call 40 default exception -1", kParameterText},
        AnswerCase{"exception_on_new_engine", "", "call 20\ncall 44 e1 1 0\n", "call 40 e1 exception 0",
                   kErrorLiteral},
        AnswerCase{"exception_no_engine_at_all", "", kNoEngine, "call 40 null exception -1", "none"},
        AnswerCase{"unknown", "", "", "call 40 default other 0", "none"}),
    CaseName);

// Missing engines give -1 from these calls, except perform with -2. Null arguments give -1 only in
// the positions the cases list. The 2004 build has no callback at 96, and its 144-byte record ends
// before offset 144.
INSTANTIATE_TEST_SUITE_P(
    SessionsAndOperations, HandlerAnswers,
    ::testing::Values(
        AnswerCase{"acquire_3_without_ui", "", "", "call 44 default 3 0", "-1"},
        AnswerCase{"acquire_3_with_ui_logs_in", "", "call 44 default 3 1\n", "call 28 default isLoggedIn 0", "1"},
        AnswerCase{"acquire_3_after_login", "", kLogin, "call 44 default 3 0", "1"},
        AnswerCase{"authenticate_without_ui", "", "", "call 64 default 0", "0"},
        AnswerCase{"authenticate_without_ui_stays_out", "", "call 64 default 0\n", "call 28 default isLoggedIn 0",
                   "0"},
        AnswerCase{"authenticate_with_ui", "", "", "call 64 null 1", "1"},
        AnswerCase{"release", "", "", "call 48 default 3", "1"},
        AnswerCase{"perform", "", "", "call 56 default 3", "0"},
        AnswerCase{"perform_with_login", "", kLogin, "call 56 null 12", "0"},
        AnswerCase{"acquire_no_engine", "", kNoEngine, "call 44 null 0 1", "-1"},
        AnswerCase{"release_no_engine", "", kNoEngine, "call 48 null 0", "-1"},
        AnswerCase{"ready_no_engine", "", kNoEngine, "call 52 null 0", "-1"},
        AnswerCase{"perform_no_engine", "", kNoEngine, "call 56 null 0", "-2"},
        AnswerCase{"authenticate_no_engine", "", kNoEngine, "call 64 null 1", "-1"},
        AnswerCase{"properties_no_engine", "", kNoEngine, "call 60 null", "-1"},
        AnswerCase{"value_no_engine", "", kNoEngine, "call 68 null", "-1"},
        AnswerCase{"validate_no_engine", "", kNoEngine, "call 76 null", "-1"},
        AnswerCase{"image_no_engine", "", kNoEngine, "call 100 null x", "-1"},
        AnswerCase{"no_engine_records_nothing", "", "poke 16 null\ncall 44 null 3 0\npoke 16 default\n",
                   "call 40 default exception -1", kParameterText},
        AnswerCase{"properties_without_params", "", "", "call 60 default", "-1"},
        AnswerCase{"accept3", "", "", "call 108 null null x", "1"},
        AnswerCase{"accept3_null_third", "", "", "call 108 x x null", "-1"},
        AnswerCase{"answer5", "", "", "call 112 x null x x null", "0"},
        AnswerCase{"answer5_null_first", "", "", "call 112 null x x x x", "-1"},
        AnswerCase{"answer5_null_third", "", "", "call 112 x x null x x", "-1"},
        AnswerCase{"answer5_null_fourth", "", "", "call 112 x x x null x", "-1"},
        AnswerCase{"accept2", "", "", "call 116 x null", "1"},
        AnswerCase{"accept2_null_first", "", "", "call 116 null x", "-1"},
        AnswerCase{"validity_atom_missing_2004", "2004-11", "", "call 96 digest=7 1", "no callback"},
        AnswerCase{"past_the_2004_record", "2004-11", "", "call 144", "outside the record"}),
    CaseName);

// With type 1, digests 4, 5 and 7 answer Valid; 0, 2 and a missing digest answer Unknown; 3, 6 and
// 9 answer a null atom. With type 3, only digests 3 and 6 answer Invalid.
INSTANTIATE_TEST_SUITE_P(
    ValidityAtoms, HandlerAnswers,
    ::testing::Values(
        AnswerCase{"digest_7", "", "", "call 96 digest=7 1", "atom \"VezEdoz Signature Valid\""},
        AnswerCase{"digest_4", "", "", "call 96 digest=4 1", "atom \"VezEdoz Signature Valid\""},
        AnswerCase{"digest_5", "", "", "call 96 digest=5 1", "atom \"VezEdoz Signature Valid\""},
        AnswerCase{"digest_0", "", "", "call 96 digest=0 1", "atom \"VezEdoz Signature Unknown\""},
        AnswerCase{"digest_2", "", "", "call 96 digest=2 1", "atom \"VezEdoz Signature Unknown\""},
        AnswerCase{"no_digest", "", "", "call 96 other=1 1", "atom \"VezEdoz Signature Unknown\""},
        AnswerCase{"digest_3", "", "", "call 96 digest=3 1", "atom null"},
        AnswerCase{"digest_6", "", "", "call 96 digest=6 1", "atom null"},
        AnswerCase{"digest_9", "", "", "call 96 digest=9 1", "atom null"},
        AnswerCase{"type_3_digest_3", "", "", "call 96 digest=3 3", "atom \"VezEdoz Signature Invalid\""},
        AnswerCase{"type_3_digest_6", "", "", "call 96 digest=6 3", "atom \"VezEdoz Signature Invalid\""},
        AnswerCase{"type_3_digest_7", "", "", "call 96 digest=7 3", "atom null"},
        AnswerCase{"type_3_no_digest", "", "", "call 96 other=1 3", "atom null"}),
    CaseName);

// The signature callbacks with parameter records that need no pad.
INSTANTIATE_TEST_SUITE_P(
    SignatureRecords, HandlerAnswers,
    ::testing::Values(
        AnswerCase{"value_size_of_a_fresh_engine", "", "", "call 68 default record stage=0", "1 size 4 value none"},
        AnswerCase{"value_other_signature_method", "", "", "call 68 default record method=3", "1 size 0 value none"},
        AnswerCase{"value_other_digest_method", "", "", "call 68 default record digest-method=1",
                   "1 size 0 value none"},
        AnswerCase{"validate_0481_is_not_validated", "", "", "call 76 default record value=0481000100",
                   "1 result empty"},
        AnswerCase{"validate_header_only", "", "", "call 76 default record value=0482", "1 result empty"},
        AnswerCase{"validate_other_digest_method", "", "", "call 76 default record digest-method=1 value=04820000",
                   "1 result empty"},
        AnswerCase{"validate_no_value", "", "", "call 76 default record", "1 result empty"},
        AnswerCase{"image_without_document", "", "", "call 100 default out record", "1 object null"}),
    CaseName);

// Known atoms get their mark stream and box, while unknown or null atoms fall back to the Invalid
// atom with no stream. The exception is the 2004 build, where a null atom draws the logo. Texts
// exist only for kinds 8 to 10, whatever the first argument is.
INSTANTIATE_TEST_SUITE_P(
    MarksAndTexts, HandlerAnswers,
    ::testing::Values(
        AnswerCase{"valid_mark", "", "", "call 92 VezEdoz_Signature_Valid",
                   "atom \"VezEdoz Signature Valid\" stream \"% DSDoubleValid\" length 258 balanced ends-Q box 0 0 963.5794830322265625 1000"},
        AnswerCase{"unknown_mark", "", "", "call 92 VezEdoz_Signature_Unknown",
                   "atom \"VezEdoz Signature Unknown\" stream \"% DSUnknown\" length 635 balanced ends-Q box 0 0 99 99"},
        AnswerCase{"invalid_mark", "", "", "call 92 VezEdoz_Signature_Invalid",
                   "atom \"VezEdoz Signature Invalid\" stream \"% DSInvalid\" length 595 balanced ends-Q box 0 0 99 99"},
        AnswerCase{"other_atom", "", "", "call 92 Something_Else",
                   "atom \"VezEdoz Signature Invalid\" stream none box 0 0 0 0"},
        AnswerCase{"text_8", "", "", "call 88 0 8", "\"The PenvossPlus Signature is Valid.\""},
        AnswerCase{"text_9", "", "", "call 88 0 9", "\"PenvossPlus Signature\""},
        AnswerCase{"text_10", "", "", "call 88 5 10", "\"PenvossPlus Signature\""},
        AnswerCase{"text_11", "", "", "call 88 0 11", "none"},
        AnswerCase{"text_7", "", "", "call 88 0 7", "none"},
        AnswerCase{"null_atom", "", "", "call 92 null",
                   "atom \"VezEdoz Signature Invalid\" stream none box 0 0 0 0"},
        AnswerCase{"null_atom_2004_logo", "2004-11", "", "call 92 null",
                   "atom \"VezEdoz Signature Invalid\" stream \"% DSLogo\" length 191 balanced ends-Q box 0 0 99 99"},
        AnswerCase{"valid_atom_2004_no_mark", "2004-11", "", "call 92 VezEdoz_Signature_Valid",
                   "atom \"VezEdoz Signature Invalid\" stream none box 0 0 0 0"}),
    CaseName);

// Session ready for every operation type, each on a fresh engine.
struct ReadyCase {
    const char* name;
    const char* build;
    // When set, each fresh engine is authenticated with the user interface before it is asked.
    bool login;
    std::vector<std::string> answers;  // for types 0 to 20
};

// Ready is checked on one engine per type, so an earlier login or query cannot change a later
// type's answer.
class ReadyTypes : public ::testing::TestWithParam<ReadyCase> {};

// Each type gets its own new engine, optionally a login, then the ready query. All engines are
// destroyed only after every query.
TEST_P(ReadyTypes, AnswerPerType) {
    const ReadyCase& c = GetParam();
    std::string script = LoadAndInit(c.build, TablesPath(*c.build ? c.build : "full"));
    // Type t uses engine e(t+1) because each "call 20" makes the next engine, e1 first.
    for (int type = 0; type <= 20; ++type) {
        const std::string engine = "e" + std::to_string(type + 1);
        script += "call 20\n";
        if (c.login) script += "call 64 " + engine + " 1\n";
        script += "call 52 " + engine + " " + std::to_string(type) + "\n";
    }
    // All 21 engines are destroyed in the order they were made, each after the last query.
    for (int type = 0; type <= 20; ++type) script += "call 24 e" + std::to_string(type + 1) + "\n";
    const HostRun run = RunHost(script);
    ASSERT_EQ(run.status, 0) << run.Text();
    std::vector<std::string> answers;
    // The answer is the text after "-> " on each ready line; lines come in script order, so
    // answers[t] is type t.
    for (const std::string& line : run.Starting("call 52 ")) answers.push_back(line.substr(line.find("-> ") + 3));
    EXPECT_EQ(answers, c.answers) << run.Text();
}

// Turns expected integers into the strings the host prints, so they compare directly with the
// parsed answers.
std::vector<std::string> Answers(std::initializer_list<int> values) {
    std::vector<std::string> answers;
    for (int value : values) answers.push_back(std::to_string(value));
    return answers;
}

// Before login, types 0, 4, 5, 6, 10, 13 and 14 are ready. Login adds 1, 2, 3, 7, 9, 11 and 12,
// and 8 and 15 to 20 never are. The 2004 build matches the current one.
INSTANTIATE_TEST_SUITE_P(
    Sessions, ReadyTypes,
    ::testing::Values(
        ReadyCase{"before_login", "", false,
                 Answers({1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0})},
        ReadyCase{"after_login", "", true,
                 Answers({1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0})},
        ReadyCase{"after_login_2004", "2004-11", true,
                 Answers({1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0})}),
    [](const auto& info) { return std::string(info.param.name); });

// Session acquire for every operation type, each on a fresh engine.
struct AcquireCase {
    const char* name;
    const char* build;
    // Passed as the third acquire argument: 0 without the user interface, 1 with it.
    int ui;
    std::vector<std::string> answers;
};

class AcquireTypes : public ::testing::TestWithParam<AcquireCase> {};

// For each type, a fresh engine is made, acquired, then asked isLoggedIn, so acquired[t] and
// loggedIn[t] belong to the same engine.
TEST_P(AcquireTypes, AnswerPerType) {
    const AcquireCase& c = GetParam();
    std::string script = LoadAndInit(c.build, TablesPath(*c.build ? c.build : "full"));
    for (int type = 0; type <= 20; ++type) {
        // For type 3 without UI this appends "call 20\ncall 44 e4 3 0\ncall 28 e4 isLoggedIn 0".
        script += "call 20\ncall 44 e" + std::to_string(type + 1) + " " + std::to_string(type) + " " +
                  std::to_string(c.ui) + "\ncall 28 e" + std::to_string(type + 1) + " isLoggedIn 0\n";
    }
    for (int type = 0; type <= 20; ++type) script += "call 24 e" + std::to_string(type + 1) + "\n";
    script += "unload\n";
    const HostRun run = RunHost(script);
    ASSERT_EQ(run.status, 0) << run.Text();
    std::vector<std::string> acquired;
    std::vector<std::string> loggedIn;
    for (const std::string& line : run.Starting("call 44 ")) acquired.push_back(line.substr(line.find("-> ") + 3));
    for (const std::string& line : run.Starting("call 28 ")) loggedIn.push_back(line.substr(line.find("-> ") + 3));
    EXPECT_EQ(acquired, c.answers) << run.Text();
    // Only a login-needing type acquired with the user interface logs in.
    for (int type = 0; type <= 20; ++type) {
        // These are exactly the types that answer -1 in the without_ui rows, the ones needing a
        // login.
        const bool needs = type == 1 || type == 3 || type == 5 || type == 7 || type == 9 || type == 11 || type == 12;
        // For example, type 3 with UI acquires 1 and so expects "1", while type 2 with UI also
        // acquires 1 but needs no login and expects "0".
        EXPECT_EQ(loggedIn[type], needs && c.ui && c.answers[type] == "1" ? "1" : "0") << type;
    }
}

// Without UI, login types are refused with -1. With UI, everything but 8, 19 and 20 acquires. The
// 2004 build also answers 0 for 15 to 18, and 2007-06 answers like the current build.
INSTANTIATE_TEST_SUITE_P(
    Sessions, AcquireTypes,
    ::testing::Values(
        AcquireCase{"without_ui", "", 0,
                    Answers({1, -1, 1, -1, 1, -1, 1, -1, 0, -1, 1, -1, -1, 1, 1, 1, 1, 1, 1, 0, 0})},
        AcquireCase{"with_ui", "", 1, Answers({1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0})},
        AcquireCase{"with_ui_2004", "2004-11", 1,
                    Answers({1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0})},
        AcquireCase{"without_ui_2007_06", "2007-06", 0,
                    Answers({1, -1, 1, -1, 1, -1, 1, -1, 0, -1, 1, -1, -1, 1, 1, 1, 1, 1, 1, 0, 0})}),
    [](const auto& info) { return std::string(info.param.name); });

struct RecordCase {
    const char* build;
    const char* tables;
    // Byte offsets of the slots expected to be null; all other slots past offset 0 except 16 must
    // be callbacks.
    std::vector<int> nullSlots;
    // Record size in bytes, as printed by the host and as given at registration.
    int size;
};

class RecordSlots : public ::testing::TestWithParam<RecordCase> {};

// Checks every 4-byte slot from offset 4 up to size minus 4; offset 0 is not checked here.
TEST_P(RecordSlots, FilledWhereTheHandlerHasACallback) {
    const RecordCase& c = GetParam();
    const HostRun run = RunHost(LoadAndInit(c.build, TablesPath(c.tables)) + "record\nunload\n");
    ASSERT_TRUE(run.Has("record size " + std::to_string(c.size))) << run.Text();
    for (int offset = 4; offset < c.size; offset += 4) {
        const bool isNull = std::find(c.nullSlots.begin(), c.nullSlots.end(), offset) != c.nullSlots.end();
        const std::string expected = "slot " + std::to_string(offset) + " " +
                                     (isNull ? "null" : offset == 16 ? "engine" : "callback");
        EXPECT_TRUE(run.Has(expected)) << expected << "\n" << run.Text();
    }
    // No slot line may appear at the size offset, so the host printed nothing past the record's
    // end.
    EXPECT_TRUE(run.Starting("slot " + std::to_string(c.size)).empty()) << run.Text();
}

// The current and 2007-06 builds share a 148-byte record with slot 144 null. The 2004-11 record is
// 144 bytes and also leaves slot 96 null, which is why call 96 finds no callback there.
INSTANTIATE_TEST_SUITE_P(
    Builds, RecordSlots,
    ::testing::Values(
        RecordCase{"", "full", {4, 8, 12, 72, 80, 84, 104, 120, 124, 128, 132, 136, 140, 144}, 148},
        RecordCase{"2007-06", "2007-06", {4, 8, 12, 72, 80, 84, 104, 120, 124, 128, 132, 136, 140, 144}, 148},
        RecordCase{"2004-11", "2004-11", {4, 8, 12, 72, 80, 84, 96, 104, 120, 124, 128, 132, 136, 140}, 144}),
    [](const auto& info) {
        // The current build is named "current", and dashes become underscores because test names
        // may hold only letters, digits and underscores.
        std::string name = *info.param.build ? info.param.build : "current";
        for (char& ch : name) {
            if (ch == '-') ch = '_';
        }
        return name;
    });

TEST(HandlerLifetime, UnloadGivesBackEverythingInitTook) {
    // Counts are printed before init and after unload. In between, two engines are made, a type 3
    // acquire without UI is refused on e1 and its exception read, and a type 1 acquire is tried on
    // the default engine, before both engines are destroyed.
    const HostRun run = RunHost("tables " + TablesPath("full") + "\nload " + PluginPath("") +
                                "\ncounts\ninit\n"
                                "call 20\ncall 20\ncall 44 e1 3 0\ncall 40 e1 exception 0\ncall 44 default 1 0\n"
                                "call 24 e1\ncall 24 e2\nunload\ncounts\n");
    ASSERT_EQ(run.status, 0) << run.Text();
    const auto counts = run.Starting("counts");
    ASSERT_EQ(counts.size(), 2u) << run.Text();
    // Equal counts mean unload gave back everything init, the engines and the recorded exception
    // took.
    EXPECT_EQ(counts[0], counts[1]) << run.Text();
    EXPECT_TRUE(run.Starting("fault").empty()) << run.Text();
}

TEST(HandlerLifetime, RefusedRegistrationLeavesNoHandlerButInitSucceeds) {
    // The tables file gets an extra line that makes the host refuse the handler registration.
    const HostRun run = RunHost("tables " + TableFile("full", {"PubSecHFT 1.0 refuse"}) + "\nload " +
                                PluginPath("") + "\ncounts\ninit\ncounts\nrecord\nunload\n");
    ASSERT_EQ(run.status, 0) << run.Text();
    // 148 is the current build's record size, the same as in RecordSlots.
    EXPECT_TRUE(run.Has("register handler size 148 refused")) << run.Text();
    // Init still reports success even though no handler was registered.
    EXPECT_TRUE(run.Has("init 1")) << run.Text();
    // With the registration refused, the host has no handler record to print.
    EXPECT_TRUE(run.Has("record none")) << run.Text();
    const auto counts = run.Starting("counts");
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts[0], counts[1]) << run.Text();
}

}  // namespace
}  // namespace pdfplugin_test
