/*
 * Looks up environment variables the Windows way and expands %NAME% references in text. A lookup
 * tries the exact name, then scans environ for a name equal after upper-casing, then falls back to
 * this platform's counterparts for a fixed set of Windows names; expansion uses that lookup for
 * each name between two "%".
 */
#include "platform/helpers/environment.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/winapi/identity.h"
#include "platform/helpers/paths.h"
#include "platform/winapi/temp_files.h"
#include "platform/helpers/text.h"

extern char** environ;

namespace orvo::env {

namespace {

using text::Upper;

// Takes the name already upper-cased; any name outside the list gives nullopt.
std::optional<std::string> Fallback(const std::string& upper) {
    if (upper == "TEMP" || upper == "TMP") {
        std::string folder = temp::TempFolder();
        if (folder.size() > 1) folder.pop_back();  // the system's value has no trailing separator
        return folder;
    }
    if (upper == "USERPROFILE") return paths::ProfileFolder();
    if (upper == "WINDIR" || upper == "SYSTEMROOT") return std::string("C:\\Windows");
    if (upper == "SYSTEMDRIVE") return std::string("C:");
    if (upper == "PROGRAMDATA" || upper == "ALLUSERSPROFILE") return paths::ProgramDataFolder();
    if (upper == "USERNAME") return identity::LoginName();
    if (upper == "COMPUTERNAME") return identity::ComputerName();
    return std::nullopt;
}

}  // namespace

std::string Value(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::optional<std::string> GetVariable(const std::string& name) {
    // Empty names and names holding "=" could never match, since each environ entry is split at
    // its first "=".
    if (name.empty() || name.find('=') != std::string::npos) return std::nullopt;
    if (const char* value = std::getenv(name.c_str())) return std::string(value);
    std::string upper = Upper(name);
    // The first entry whose name matches ignoring case wins; entries without "=" are skipped.
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        if (!equals) continue;
        if (Upper(std::string(*entry, static_cast<size_t>(equals - *entry))) == upper) return std::string(equals + 1);
    }
    return Fallback(upper);
}

std::string ExpandEnvironmentStrings(const std::string& text) {
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        // With "b" undefined, "a%%b%USER%" keeps "%%" and "%b" as written, each time resuming at
        // the closing "%", then replaces %USER% only if it is set.
        size_t open = text.find('%', pos);
        if (open == std::string::npos) break;
        size_t close = text.find('%', open + 1);
        if (close == std::string::npos) break;
        out.append(text, pos, open - pos);
        std::optional<std::string> value =
            close > open + 1 ? GetVariable(text.substr(open + 1, close - open - 1)) : std::nullopt;
        if (value) {
            out += *value;
            pos = close + 1;
        } else {
            // Left as written; the closing "%" may open the next name.
            out.append(text, open, close - open);
            pos = close;
        }
    }
    // Text after the last complete pair, including a lone "%", is copied unchanged.
    out.append(text, pos, std::string::npos);
    return out;
}

}  // namespace orvo::env
