// orvo-reg: reads and writes the file-backed registry from a shell, for
// tests and the demo.
//   orvo-reg get    HIVE KEY NAME [--type | --hex | --expand]
//   orvo-reg set    HIVE KEY NAME VALUE [--dword]
//   orvo-reg set    HIVE KEY NAME --type TYPE [--hex] VALUE...
//   orvo-reg delete HIVE KEY [NAME]
//   orvo-reg list   HIVE KEY [--types]
// With --type, set takes the value in the type's own form: text for REG_SZ
// and REG_EXPAND_SZ, one argument per string for REG_MULTI_SZ, a number for
// the DWORD and QWORD types, hex bytes for every other type; with --hex the
// value is the hex of the bytes the system would report. get --type prints
// "TYPE<TAB>value" in that same form (multi-strings one per line), get --hex
// "TYPE<TAB>hex bytes", get --expand the text with %VAR% expanded.
// Exit codes: 0 done, 1 not found or the write failed, 2 usage.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/winapi/registry.h"
#include "platform/helpers/text.h"

namespace {

namespace reg = orvo::reg;

// Exit codes shared by every command. kNotFound also covers a write or delete that the registry
// layer reports as failed, and kUsage covers any argument the parser rejects.
constexpr int kOk = 0;
constexpr int kNotFound = 1;
constexpr int kUsage = 2;

// Prints the synopsis to stderr and returns kUsage, so each rejecting branch can end with "return
// Usage();".
int Usage() {
    std::fputs(
        "usage: orvo-reg get HIVE KEY NAME [--type | --hex | --expand]\n"
        "       orvo-reg set HIVE KEY NAME VALUE [--dword]\n"
        "       orvo-reg set HIVE KEY NAME --type TYPE [--hex] VALUE...\n"
        "       orvo-reg delete HIVE KEY [NAME]\n"
        "       orvo-reg list HIVE KEY [--types]\n"
        "HIVE: HKCU, HKLM, HKCR or HKU; TYPE: REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ, REG_BINARY,\n"
        "REG_DWORD, REG_DWORD_BIG_ENDIAN, REG_QWORD, REG_NONE, ... or REG_0xNNNNNNNN\n",
        stderr);
    return kUsage;
}

// Accepts decimal, 0x-prefixed hex or 0-prefixed octal, as strtoull's base 0 does: "16" and "0x10"
// both give 16, and "010" gives 8. The whole text must parse and fit under limit. A leading minus
// is refused, because strtoull would wrap it to a huge value instead of failing.
bool ParseNumber(const std::string& text, uint64_t limit, uint64_t* value) {
    if (text.empty() || text[0] == '-') return false;
    char* end = nullptr;
    // errno is cleared first because strtoull only sets it on overflow, and a stale value would
    // fail valid input.
    errno = 0;
    unsigned long long parsed = std::strtoull(text.c_str(), &end, 0);
    if (*end != '\0' || errno != 0 || parsed > limit) return false;
    *value = parsed;
    return true;
}

// Reads two hex digits per byte, so "0aff" becomes the bytes 0x0a and 0xff. An odd length fails,
// and an empty text succeeds with no bytes.
bool ParseHex(const std::string& text, std::string* bytes) {
    bytes->clear();
    if (text.size() % 2 != 0) return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        char pair[3] = {text[i], text[i + 1], '\0'};
        char* end = nullptr;
        unsigned long byte = std::strtoul(pair, &end, 16);
        // strtoul would skip a leading space or take a sign, so those first characters are refused
        // explicitly; end catches any other non-hex character.
        if (*end != '\0' || pair[0] == '-' || pair[0] == '+' || pair[0] == ' ') return false;
        *bytes += static_cast<char>(byte);
    }
    return true;
}

// The value in its type's own form, as set --type takes it.
std::string Render(const reg::Value& value) {
    // Multi-strings are joined with newlines, so {"a", "b"} prints "a", then "b" on the next line.
    // DWORD and QWORD data that is not 4 or 8 bytes long falls through to the lower-case hex at
    // the end, so a malformed value still prints.
    switch (value.type) {
        case reg::ValueType::String:
        case reg::ValueType::ExpandString:
            return value.data;
        case reg::ValueType::MultiString: {
            std::string out;
            for (const std::string& text : value.AsMultiString()) out += (out.empty() ? "" : "\n") + text;
            return out;
        }
        case reg::ValueType::DWord:
        case reg::ValueType::DWordBigEndian:
            if (value.data.size() == 4) return std::to_string(value.AsDWord());
            break;
        case reg::ValueType::QWord:
            if (value.data.size() == 8) return std::to_string(value.AsQWord());
            break;
        default:
            break;
    }
    return orvo::text::Lower(orvo::text::Hex(value.data));
}

// Turns set --type arguments into a value. With hex, exactly one argument holds the raw bytes for
// any type. Without it, REG_MULTI_SZ takes every argument as one string (zero arguments give an
// empty list) and every other type takes exactly one. A wrong count or unparsable text returns
// nothing, which main reports as usage.
std::optional<reg::Value> Build(reg::ValueType type, bool hex, const std::vector<std::string>& args) {
    if (hex) {
        std::string bytes;
        if (args.size() != 1 || !ParseHex(args[0], &bytes)) return std::nullopt;
        return reg::Value::FromBytes(type, bytes);
    }
    if (type == reg::ValueType::MultiString) return reg::Value::MultiString(args);
    if (args.size() != 1) return std::nullopt;
    uint64_t number = 0;
    switch (type) {
        case reg::ValueType::String:
        case reg::ValueType::ExpandString:
            return reg::Value{type, args[0]};
        case reg::ValueType::DWord:
        case reg::ValueType::DWordBigEndian: {
            if (!ParseNumber(args[0], 0xFFFFFFFFULL, &number)) return std::nullopt;
            reg::Value value = reg::Value::DWord(static_cast<uint32_t>(number));
            // The big-endian form is the four bytes Value::DWord produced, in reverse order.
            if (type == reg::ValueType::DWordBigEndian) value = {type, {value.data.rbegin(), value.data.rend()}};
            return value;
        }
        case reg::ValueType::QWord:
            if (!ParseNumber(args[0], ~0ULL, &number)) return std::nullopt;
            return reg::Value::QWord(number);
        default: {
            std::string bytes;
            if (!ParseHex(args[0], &bytes)) return std::nullopt;
            return reg::Value{type, bytes};
        }
    }
}

// Output for plain get and for list: a DWORD as unsigned decimal, a REG_SZ as its text, and
// anything else in Render's form.
void PrintValue(const reg::Value& value) {
    switch (value.type) {
        case reg::ValueType::DWord:
            std::printf("%u\n", value.AsDWord());
            break;
        case reg::ValueType::String:
            std::printf("%s\n", value.data.c_str());
            break;
        default:
            std::printf("%s\n", Render(value).c_str());
            break;
    }
}

// mode is empty or one of the three get flags main allows. --expand reads the value again through
// GetExpandedString and returns kNotFound, with no message, when that yields nothing.
int Get(reg::Hive hive, const std::string& key, const std::string& name, const std::string& mode) {
    std::optional<reg::Value> value = reg::GetValue(hive, key, name);
    if (!value) {
        std::fprintf(stderr, "orvo-reg: no value %s under %s\n", name.c_str(), key.c_str());
        return kNotFound;
    }
    if (mode == "--type") {
        std::printf("%s\t%s\n", reg::TypeName(value->type).c_str(), Render(*value).c_str());
    } else if (mode == "--hex") {
        // Prints the hex of Bytes(), the form that set --type with --hex takes back.
        std::printf("%s\t%s\n", reg::TypeName(value->type).c_str(),
                    orvo::text::Lower(orvo::text::Hex(value->Bytes())).c_str());
    } else if (mode == "--expand") {
        std::optional<std::string> text = reg::GetExpandedString(hive, key, name);
        if (!text) return kNotFound;
        std::printf("%s\n", text->c_str());
    } else {
        PrintValue(*value);
    }
    return kOk;
}

}  // namespace

// Splits argv into positional arguments and flags, then dispatches on the command. A command
// matches only with its exact argument count and allowed flags; anything else falls through to
// Usage.
int main(int argc, char** argv) {
    std::vector<std::string> args;
    std::vector<std::string> flags;
    std::optional<reg::ValueType> type;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // --type and the argument after it are consumed only once "set" is already the first
        // positional argument, so "get HIVE KEY NAME --type" leaves it as a get flag.
        if (arg == "--type" && !args.empty() && args[0] == "set") {
            if (i + 1 >= argc) return Usage();
            type = reg::ParseTypeName(argv[++i]);
            if (!type) return Usage();
        } else if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            flags.push_back(arg);
        } else {
            args.push_back(arg);
        }
    }
    if (args.size() < 3) return Usage();
    const std::string& command = args[0];
    std::optional<reg::Hive> hive = reg::ParseHive(args[1]);
    if (!hive) return Usage();
    const std::string& key = args[2];
    // True only when exactly one flag was given and it equals name, so a repeated or extra flag
    // makes the command a usage error.
    auto flag = [&](const char* name) {
        return flags.size() == 1 && flags[0] == name;
    };

    if (command == "get" && args.size() == 4) {
        if (flags.empty()) return Get(*hive, key, args[3], "");
        if (flag("--type") || flag("--hex") || flag("--expand")) return Get(*hive, key, args[3], flags[0]);
        return Usage();
    }
    // Checked before plain set. With --type, the value arguments are args[4] onward, and --hex is
    // the only flag allowed.
    if (command == "set" && type && args.size() >= 4) {
        if (!flags.empty() && !flag("--hex")) return Usage();
        std::optional<reg::Value> value =
            Build(*type, !flags.empty(), std::vector<std::string>(args.begin() + 4, args.end()));
        if (!value) return Usage();
        return reg::SetValue(*hive, key, args[3], *value) ? kOk : kNotFound;
    }
    // Plain set takes exactly one value: with --dword, a decimal, hex or octal number up to
    // 0xFFFFFFFF; otherwise text.
    if (command == "set" && args.size() == 5) {
        if (flag("--dword")) {
            uint64_t number = 0;
            if (!ParseNumber(args[4], 0xFFFFFFFFULL, &number)) return Usage();
            return reg::SetDWord(*hive, key, args[3], static_cast<uint32_t>(number)) ? kOk : kNotFound;
        }
        if (!flags.empty()) return Usage();
        return reg::SetString(*hive, key, args[3], args[4]) ? kOk : kNotFound;
    }
    if (command == "delete" && (args.size() == 3 || args.size() == 4) && flags.empty()) {
        // Three arguments delete the whole key; a fourth names one value under it.
        bool done = args.size() == 3 ? reg::DeleteKey(*hive, key) : reg::DeleteValue(*hive, key, args[3]);
        return done ? kOk : kNotFound;
    }
    if (command == "list" && args.size() == 3 && (flags.empty() || flag("--types"))) {
        if (!reg::KeyExists(*hive, key)) return kNotFound;
        // Subkeys print first, each with a trailing backslash. Values follow as "name = value",
        // with the unnamed default shown as "(default)"; --types adds the type before the value.
        for (const std::string& name : reg::ListSubkeys(*hive, key)) std::printf("%s\\\n", name.c_str());
        for (const reg::ValueInfo& info : reg::ListValuesWithTypes(*hive, key)) {
            std::optional<reg::Value> value = reg::GetValue(*hive, key, info.name);
            // A value that is listed but no longer readable is skipped rather than ending the
            // listing.
            if (!value) continue;
            std::printf("%s = ", info.name.empty() ? "(default)" : info.name.c_str());
            if (!flags.empty()) std::printf("%s ", reg::TypeName(info.type).c_str());
            PrintValue(*value);
        }
        return kOk;
    }
    return Usage();
}
