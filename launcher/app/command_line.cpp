/*
 * Turns the launcher's argument list, and later a launch token, into settings on a RunnerOptions
 * record and the HandOverTexts kept for a replacement. ParseCommandLine walks the arguments left
 * to right. TakesValue decides whether the next argument is eaten as a value, and ApplyOption
 * carries the pair out. "--createsession" writes a profile at once through the ConnectionFiles
 * singleton, so ParseCommandLine gives that singleton the options before the first word is read.
 * ApplyLaunchToken runs after parsing: each non-empty token entry overrides the command line, and
 * the token is then deleted. BuildLoggedCommandLine and DumpTokenText make text for logs and
 * diagnostics with passwords replaced by one fixed mask.
 */
#include "launcher/app/command_line.h"

#include <cstdlib>
#include <filesystem>
#include <map>

#include "launcher/app/connection_files.h"
#include "launcher/app/launch_token.h"
#include "launcher/app/runner_options.h"
#include "platform/winapi/msgbox.h"
#include "platform/helpers/paths.h"

// Eight asterisks whatever the real password, so its length never shows in a log or message box.
const char kPasswordMask[] = "********";

namespace {
// Its mere presence asks for the loaded token to be shown (a field diagnostic).
const char kDumpTokenFlagFile[] = "C:\\temp\\dumptoken";
}  // namespace

namespace {

// Options that consume the next argument as their value, whatever it looks like.
bool TakesValue(const std::string& word) {
    // Options missing from this list ("--prompt", "--nocache", "--shared-config", ...) never eat
    // the next argument. "-w=" carries its value inside the same word.
    static const char* const kValueOptions[] = {
        "--token", "--log",         "--createsession",         "--session",     "--host",
        "--clienthost", "--user",   "--password",              "--supported_applications",
        "--application", "--program", "--env", "--wr",         "--replace",     "--waitpid",
    };
    // Exact, case-sensitive match: "--Token" is not listed, so ApplyOption skips it as an unknown
    // word.
    for (const char* option : kValueOptions) {
        if (word == option) return true;
    }
    return false;
}

// The C library's atoi: leading blanks, a sign, then digits; anything else 0.
int32_t DecimalOrZero(const std::string& text) {
    // Base 10 with no end pointer, so trailing junk is ignored: "8080x" gives 8080, "x80" and ""
    // give 0.
    return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

bool IsFlagText(const std::string& field) {
    // Only these three texts count as set: "yes", "true" and "" all read as false.
    return field == "1" || field == "y" || field == "Y";
}

// Every separator splits, so empty pieces are kept: "a||b" gives {"a", "", "b"}, "a|" gives {"a",
// ""}, and "" gives {""}, never an empty vector.
std::vector<std::string> SplitAt(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::string::size_type start = 0;
    while (true) {
        const std::string::size_type end = text.find(separator, start);
        if (end == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

void SetSupportedApplications(const std::string& list, RunnerOptions& options, HandOverTexts& texts,
                              const char* refusal) {
    // The text is kept for the hand-over even when the check below refuses it.
    texts.supportedApplications = list;
    // A list without any ':' only shows the refusal; the options keep their earlier list and the
    // program goes on.
    if (list.find(':') == std::string::npos) {
        orvo::msgbox::Message(refusal);
        return;
    }
    options.GetSupportedApplications()->SetFromText(list, true);
}

void SetWorkRequest(const std::string& wr, RunnerOptions& options) {
    options.SetWR(wr);
    // A work request always turns the cache off as well, whether it comes from "--wr", "-w=" or a
    // token.
    options.SetNoCache(true);
}

// Applies one option word and its value (empty for the options without one).
// False when the program must end.
bool ApplyOption(const std::string& word, const std::string& value, RunnerOptions& options,
                 HandOverTexts& texts) {
    if (word == "--token") {
        options.SetTokenId(value);
    } else if (word == "--prompt") {
        options.SetPrompt(true);
    } else if (word == "--noselfupdate") {
        options.SetNoSelfUpdate(true);
    } else if (word == "--shared-config") {
        options.SetSharedConfig(true);
    } else if (word == "--nocache") {
        options.SetNoCache(true);
    } else if (word == "--log") {
        options.SetLogFile(value, true);
    } else if (word == "--createsession") {
        // The only option that can stop the program. CreateSession returns the select flag, so a
        // create without select ends the run after the file is written.
        if (!CreateSession(value, options)) return false;
    } else if (word == "--session") {
        options.SetSession(value);
    } else if (word == "--host" || word == "--clienthost") {
        // Both names set the same host, port and SERVER_NAME/SERVER_PORT environment entries; a
        // later one overrides an earlier one.
        ParseHostPort(value, options);
    } else if (word == "--user") {
        options.SetUser(value);
    } else if (word == "--password") {
        options.SetPassword(value);
    } else if (word == "--supported_applications") {
        SetSupportedApplications(value, options, texts,
                                 "--supported_applications argument used with improper values - see documentation.");
    } else if (word == "--application") {
        texts.application = value;
        options.SetApplication(value);
    } else if (word == "--program") {
        options.SetProgram(value);
    } else if (word == "--env") {
        options.AddEnvironment(value);
    } else if (word == "--wr") {
        SetWorkRequest(value, options);
    } else if (word == "--replace") {
        options.SetReplacePath(value);
    } else if (word == "--waitpid") {
        options.SetWaitPid(DecimalOrZero(value));
    } else if (word.rfind("-w=", 0) == 0) {
        SetWorkRequest(word.substr(word.find('=') + 1), options);
    }
    // Any other word is no option and is skipped.
    return true;
}

}  // namespace

void ShowUsageError() { orvo::msgbox::Message("See documentation for valid options."); }

bool ParseCommandLine(const std::vector<std::string>& args, RunnerOptions& options, HandOverTexts& texts) {
    // Set first, so that "--createsession" selects its file by the shared flag parsed so far.
    // "--createsession T|H --shared-config" writes to the user's own file, because the flag comes
    // after it.
    ConnectionFiles::Instance().SetRunnerOptions(&options);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        std::string value;
        if (TakesValue(word)) {
            // A value option as the last argument has nothing to eat: the usage message is shown
            // and parsing stops.
            if (i + 1 >= args.size()) {
                ShowUsageError();
                return false;
            }
            // The next argument is taken whatever it looks like: "--user --prompt" makes
            // "--prompt" the user name, and prompting is not turned on.
            value = args[++i];
        }
        if (!ApplyOption(word, value, options, texts)) return false;
    }
    return true;
}

void ParseHostPort(const std::string& text, RunnerOptions& options) {
    const std::string::size_type colon = text.find(':');
    // With no colon, substr(0, npos) gives the whole text as the host. "h:8080:x" gives host "h"
    // and port 8080. "h:" sets only the host and SERVER_NAME. "h:abc" sets SERVER_PORT=abc and
    // port 0.
    const std::string host = text.substr(0, colon);
    options.SetHost(host);
    options.AddEnvironment("SERVER_NAME=" + host);
    if (colon == std::string::npos) return;
    const std::string rest = text.substr(colon + 1);
    const std::string port = rest.substr(0, rest.find(':'));
    if (port.empty()) return;
    options.AddEnvironment("SERVER_PORT=" + port);
    options.SetPort(DecimalOrZero(port));
}

CreateSessionRequest ParseCreateSessionText(const std::string& text) {
    std::vector<std::string> fields = SplitAt(text, '|');
    // resize drops fields past the sixth and pads short texts with empty ones, so "T|H" has an
    // empty user and all three flags false.
    fields.resize(6);  // at most six fields; missing ones are empty
    CreateSessionRequest request;
    request.title = fields[0];
    request.host = fields[1];
    request.user = fields[2];
    request.makeDefault = IsFlagText(fields[3]);
    request.select = IsFlagText(fields[4]);
    request.overwrite = IsFlagText(fields[5]);
    return request;
}

bool CreateSession(const std::string& text, RunnerOptions& options) {
    const CreateSessionRequest request = ParseCreateSessionText(text);
    // Without a title or host nothing is written, but the select flag still decides whether the
    // program goes on: "|H|||y" continues, "T" alone ends it.
    if (request.title.empty() || request.host.empty()) return request.select;
    ConnectionFiles& files = ConnectionFiles::Instance();
    // Set again here so that a call that does not come through ParseCommandLine also picks the
    // file by these options.
    files.SetRunnerOptions(&options);
    // The session is selected before the write, so it stays selected even when the write refuses
    // an existing title without overwrite.
    if (request.select) options.SetSession(request.title);
    // Loads the file (with its first-start migration) and writes it once.
    files.WriteCreatedSession(request.title, request.host, request.user, request.makeDefault, request.overwrite);
    return request.select;
}

bool ApplyLaunchToken(RunnerOptions& options, HandOverTexts& texts) {
    // The sweep runs before the id is checked, so it runs even when the token then proves invalid.
    SweepTokenFolder();
    const std::string id = options.GetTokenId();
    // The id names a file in the token folder: one that would reach outside
    // it is refused without touching anything.
    if (!orvo::paths::IsPlainFileName("tkn." + id)) {
        orvo::msgbox::Message("Invalid token.");
        return false;
    }
    LaunchToken token;
    if (!token.Load(id)) {
        // A token that fails to load has its file removed before the program ends.
        DeleteTokenFile(id);
        orvo::msgbox::Message("Invalid token.");
        return false;
    }
    const std::map<std::string, std::string>& entries = token.GetEntries();
    // A missing key reads as "", which the checks below treat the same as an empty value.
    auto valueOf = [&entries](const char* key) {
        auto it = entries.find(key);
        return it == entries.end() ? std::string() : it->second;
    };
    // Only non-empty entries are applied, each over whatever the command line set, since this runs
    // after parsing; host text is split just like "--host".
    if (const std::string host = valueOf("host"); !host.empty()) ParseHostPort(host, options);
    if (const std::string user = valueOf("user"); !user.empty()) options.SetUser(user);
    if (const std::string pass = valueOf("pass"); !pass.empty()) options.SetPassword(pass);
    if (const std::string application = valueOf("application"); !application.empty()) {
        texts.application = application;
        options.SetApplication(application);
    }
    if (const std::string list = valueOf("supported_applications"); !list.empty()) {
        SetSupportedApplications(list, options, texts,
                                 "--supported_applications token value used with improper values - see documentation.");
    }
    if (const std::string wr = valueOf("wr"); !wr.empty()) SetWorkRequest(wr, options);

    // Checked on every call through the mapped path; only the file's existence matters, not its
    // contents.
    if (std::filesystem::exists(orvo::paths::MapWindowsPath(kDumpTokenFlagFile))) {
        orvo::msgbox::Message(DumpTokenText(token.ToText()));
    }
    // Deleted only after everything has been applied and any dump has been shown.
    token.Delete();
    return true;
}

std::string BuildLoggedCommandLine(const std::vector<std::string>& args) {
    std::string line;
    bool maskNext = false;
    for (const std::string& arg : args) {
        if (maskNext) {
            line += kPasswordMask;
        } else if (arg.find(' ') != std::string::npos) {
            line += "\"" + arg + "\"";
        } else {
            line += arg;
        }
        line += ' ';
        // Decided from the current argument for the next one: {"--password", "pw", "--user", "u"}
        // gives "--password ******** --user u ", ending in a blank.
        maskNext = arg == "--password";
    }
    return line;
}

std::string DumpTokenText(const std::string& tokenText) {
    std::string out;
    std::string key;
    bool inKey = true;
    bool masking = false;
    // Records are split by 0x1E and key from value by 0x1C. "user\x1Cu1\x1Epass\x1Cpw" gives
    // "user==u1 ;; pass==********". key collects only the text before the first 0x1C of a record.
    for (char c : tokenText) {
        if (c == '\x1c') {
            out += "==";
            // Checked with inKey, so a second 0x1C inside a value is shown as "==" but does not
            // start masking again. Only the exact key "pass" is masked.
            if (inKey && key == "pass") {
                out += kPasswordMask;
                masking = true;
            }
            inKey = false;
        } else if (c == '\x1e') {
            out += " ;; ";
            inKey = true;
            // Masking ends at the record separator, so the next key and value are shown again.
            masking = false;
            key.clear();
        } else if (!masking) {
            out += c;
            if (inKey) key += c;
        }
    }
    return out;
}
