/*
 * Imports the oldest launcher's XML config into a ConnectionStore. The constructor reads the file
 * only if it exists. Read measures the nesting of the bytes read, parses that same text, and
 * collects sessions and flags from the children of the config element. ConvertTo then writes the
 * flags and one connection per session, named by the session, removing sandbox prefixes from the
 * program text and deriving a work request from it when none was stored.
 */
#include "launcher/app/legacy_xml_import.h"

#include <sys/stat.h>
#include <strings.h>
#include <tinyxml.h>

#include <string>


#include "platform/shared/cipher.h"
#include "launcher/app/connection_store.h"
#include "platform/winapi/msgbox.h"
#include "platform/helpers/paths.h"

namespace {

const char kSandboxPrefix[] = "zi5sandbox ";

// A missing attribute reads as an empty string.
std::string Attribute(const TiXmlElement* element, const char* name) {
    const char* value = element->Attribute(name);
    return value ? std::string(value) : std::string();
}

bool IsAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The legacy parser recurses once per nested element; a file nested deeper
// than any real configuration (a few levels) would overflow the stack, so
// the nesting is measured before parsing. Comments, CDATA, declarations and
// quoted attribute values are skipped.
constexpr int kMaxNesting = 256;

bool NestsTooDeep(const std::string& text) {
    int depth = 0;
    std::string::size_type i = 0;
    // Moves i past the next occurrence of end, or to the end of the text when there is none, so an
    // unclosed comment ends the scan.
    auto skipPast = [&text, &i](const char* end) {
        const std::string::size_type at = text.find(end, i);
        i = at == std::string::npos ? text.size() : at + std::char_traits<char>::length(end);
    };
    while ((i = text.find('<', i)) != std::string::npos) {
        if (text.compare(i, 4, "<!--") == 0) {
            skipPast("-->");
        } else if (text.compare(i, 9, "<![CDATA[") == 0) {
            skipPast("]]>");
        } else if (i + 1 < text.size() && (text[i + 1] == '?' || text[i + 1] == '!')) {
            // Other <? and <! constructs, such as declarations, neither open nor close anything.
            skipPast(">");
        } else if (i + 1 < text.size() && text[i + 1] == '/') {
            // A closing tag ends at most the element that is open; at the
            // top it ends nothing, so it can never pay for later openings.
            if (depth > 0) --depth;
            skipPast(">");
        } else {
            // An opening tag: scans to its '>' while ignoring any '>' inside quoted attribute
            // values.
            char quote = 0;
            std::string::size_type j = i + 1;
            for (; j < text.size(); ++j) {
                if (quote) {
                    if (text[j] == quote) quote = 0;
                } else if (text[j] == '"' || text[j] == '\'') {
                    quote = text[j];
                } else if (text[j] == '>') {
                    break;
                }
            }
            // "<a/>" has '/' before '>' and adds no depth; "<a>" adds one, so the 257th element
            // left open returns true.
            const bool selfClosing = j < text.size() && text[j - 1] == '/';
            if (!selfClosing && ++depth > kMaxNesting) return true;
            // i stays at the '>' (or the text's end), and the next find starts from there.
            i = j;
        }
    }
    return false;
}

// Parses the text whose nesting was measured, not the file again: a file
// that changed in between would escape the measure. Line ends become LF as
// the library's own file reader makes them.
bool ParseChecked(const std::string& text, TiXmlDocument* document) {
    // CR LF and a lone CR each become one LF: "a\r\nb\rc" gives "a\nb\nc".
    std::string normal;
    normal.reserve(text.size());
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            normal += text[i];
            continue;
        }
        normal += '\n';
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    document->Parse(normal.c_str());
    return !document->Error();
}

bool ValueIs(const TiXmlElement* element, const char* text) {
    const char* value = element->Attribute("value");
    // The match is exact and case-sensitive; a missing attribute never matches.
    return value && std::string(value) == text;
}

}  // namespace

// Removes every "zi5sandbox " + letters and digits + " ", scanning left to
// right without overlaps (a hand-written match: the library's regular
// expressions recurse per character and a long program text would overflow
// the stack).
std::string StripSandboxPrefix(const std::string& program) {
    const std::string prefix = kSandboxPrefix;
    std::string result;
    std::string::size_type pos = 0;
    for (;;) {
        std::string::size_type at = program.find(prefix, pos);
        if (at == std::string::npos) break;
        std::string::size_type end = at + prefix.size();
        while (end < program.size() && IsAsciiAlnum(program[end])) ++end;
        // "zi5sandbox ab12 run" gives "run". In "zi5sandbox ab-1 run" the run of letters and
        // digits stops at '-', so nothing is removed: one character is kept and the search resumes
        // just past the match's start.
        if (end < program.size() && program[end] == ' ') {
            result.append(program, pos, at - pos);
            pos = end + 1;
        } else {
            result.append(program, pos, at + 1 - pos);
            pos = at + 1;
        }
    }
    result.append(program, pos, std::string::npos);
    return result;
}

std::string LegacyWorkRequest(const std::string& wr, const std::string& program) {
    // A stored wr wins. Otherwise the word after the first sandbox prefix is used, up to the next
    // blank: "x zi5sandbox ab12 run" gives "ab12", and with no blank after it the rest of the text
    // is used.
    if (!wr.empty()) return wr;
    const std::string::size_type at = program.find(kSandboxPrefix);
    if (at == std::string::npos) return std::string();
    const std::string rest = program.substr(at + sizeof(kSandboxPrefix) - 1);
    return rest.substr(0, rest.find(' '));
}

LegacyConfig::LegacyConfig(const std::string& path) : path_(path) {
    struct stat st {};
    // A file that does not exist is skipped silently; one that exists but cannot be read or parsed
    // makes Read show an error box.
    if (stat(path_.c_str(), &st) == 0) Read();
}

bool LegacyConfig::Read() {
    std::string text;
    TiXmlDocument document;
    // Each of the three failures shows the same error box and leaves every value at its default.
    if (!orvo::paths::ReadFile(path_, &text) || NestsTooDeep(text) || !ParseChecked(text, &document)) {
        orvo::msgbox::Show("Error", "Invalid config file", orvo::msgbox::Buttons::Ok, orvo::msgbox::Icon::Error);
        return false;
    }
    const TiXmlElement* config = document.FirstChildElement("config");
    // A document without a config element still counts as read, with nothing imported.
    if (!config) return true;

    bool savesPasswords = false;
    // Only the first savePassword element is read, before the loop, so it applies to every session
    // whatever the order of elements.
    if (const TiXmlElement* first = config->FirstChildElement("savePassword")) {
        savesPasswords = ValueIs(first, "true");
    }

    for (const TiXmlElement* child = config->FirstChildElement(); child; child = child->NextSiblingElement()) {
        const std::string name = child->Value() ? child->Value() : "";
        if (name == "sessions") {
            for (const TiXmlElement* entry = child->FirstChildElement(); entry; entry = entry->NextSiblingElement()) {
                LegacySession session;
                session.name = Attribute(entry, "name");
                session.host = Attribute(entry, "host");
                session.remoteHost = Attribute(entry, "remotehost");
                session.user = Attribute(entry, "user");
                session.secure = Attribute(entry, "secure");
                session.program = Attribute(entry, "prog");
                session.uname = Attribute(entry, "uname");
                session.application = Attribute(entry, "application");
                // One application name is replaced by a shorter one when passwords are not saved.
                if (!savesPasswords && session.application == "Solvane UX Portal") session.application = "Solvane UX";
                const std::string pass = Attribute(entry, "pass");
                // Stored passwords are decrypted on import; an empty attribute stays empty and is
                // not decrypted.
                session.password = pass.empty() ? std::string() : DecryptStoredPassword(pass);
                session.wr = Attribute(entry, "wr");
                sessions_.push_back(std::move(session));
            }
        } else if (name == "connectOnStartup") {
            // The last connectOnStartup element wins, and a missing session attribute gives an
            // empty default.
            defaultSession_ = Attribute(child, "session");
        } else if (name == "setProgramToRun") {
            const char* value = child->Attribute("value");
            // The value is compared ignoring case. Any later savePassword element clears advanced_
            // again, so the order of these two elements decides the result.
            if (value && strcasecmp(value, "true") == 0) advanced_ = true;
        } else if (name == "savePassword") {
            advanced_ = false;
        } else if (name == "canChangeApplication") {
            // Compared case-sensitively, unlike setProgramToRun; the last such element wins.
            userSelect_ = ValueIs(child, "true");
        }
    }
    return true;
}

void LegacyConfig::ConvertTo(ConnectionStore* store) const {
    if (!store) return;
    store->SetBoolParameter("advanced_mode", advanced_);
    store->SetBoolParameter("user_select_app", userSelect_);
    store->SetParameter("default_connection", defaultSession_);
    for (const LegacySession& session : sessions_) {
        // Every value is written under the session's name, so sessions sharing a name write to the
        // same title, in file order.
        const std::string& title = session.name;
        store->SetConnectionValue(title, "title", session.name);
        store->SetConnectionValue(title, "host", session.host);
        store->SetConnectionValue(title, "remote_host", session.remoteHost);
        store->SetConnectionValue(title, "uname", session.uname);
        store->SetConnectionValue(title, "user", session.user);
        store->SetConnectionValue(title, "password", session.password);
        store->SetConnectionValue(title, "secure", session.secure);
        store->SetConnectionValue(title, "application", session.application);
        store->SetConnectionValue(title, "program", StripSandboxPrefix(session.program));
        // The work-request fallback reads the unstripped program text, where the sandbox prefix is
        // still present.
        store->SetConnectionValue(title, "wr", LegacyWorkRequest(session.wr, session.program));
    }
}
