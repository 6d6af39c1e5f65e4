// orvo-reg: reads and writes the file-backed registry from a shell, for
// tests and the demo.
//   orvo-reg get    HIVE KEY NAME
//   orvo-reg set    HIVE KEY NAME VALUE [--dword]
//   orvo-reg delete HIVE KEY [NAME]
//   orvo-reg list   HIVE KEY
// Exit codes: 0 done, 1 not found or the write failed, 2 usage.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace {

constexpr int kOk = 0;
constexpr int kNotFound = 1;
constexpr int kUsage = 2;

int Usage() {
    std::fputs(
        "usage: orvo-reg get HIVE KEY NAME\n"
        "       orvo-reg set HIVE KEY NAME VALUE [--dword]\n"
        "       orvo-reg delete HIVE KEY [NAME]\n"
        "       orvo-reg list HIVE KEY\n"
        "HIVE: HKCU, HKLM or HKCR\n",
        stderr);
    return kUsage;
}

bool ParseDWord(const std::string& text, uint32_t* value) {
    if (text.empty() || text[0] == '-') return false;
    char* end = nullptr;
    errno = 0;
    unsigned long long parsed = std::strtoull(text.c_str(), &end, 0);
    if (*end != '\0' || errno != 0 || parsed > 0xFFFFFFFFULL) return false;
    *value = static_cast<uint32_t>(parsed);
    return true;
}

void PrintValue(const orvo::reg::Value& value) {
    switch (value.type) {
        case orvo::reg::ValueType::DWord:
            std::printf("%u\n", value.AsDWord());
            break;
        case orvo::reg::ValueType::String:
            std::printf("%s\n", value.data.c_str());
            break;
        default:
            for (unsigned char c : value.data) std::printf("%02x", c);
            std::printf("\n");
            break;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    bool dword = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--dword") {
            dword = true;
        } else {
            args.push_back(arg);
        }
    }
    if (args.size() < 3) return Usage();
    const std::string& command = args[0];
    std::optional<orvo::reg::Hive> hive = orvo::reg::ParseHive(args[1]);
    if (!hive) return Usage();
    const std::string& key = args[2];

    if (command == "get" && args.size() == 4 && !dword) {
        std::optional<orvo::reg::Value> value = orvo::reg::GetValue(*hive, key, args[3]);
        if (!value) {
            std::fprintf(stderr, "orvo-reg: no value %s under %s\n", args[3].c_str(), key.c_str());
            return kNotFound;
        }
        PrintValue(*value);
        return kOk;
    }
    if (command == "set" && args.size() == 5) {
        if (dword) {
            uint32_t number = 0;
            if (!ParseDWord(args[4], &number)) return Usage();
            return orvo::reg::SetDWord(*hive, key, args[3], number) ? kOk : kNotFound;
        }
        return orvo::reg::SetString(*hive, key, args[3], args[4]) ? kOk : kNotFound;
    }
    if (command == "delete" && (args.size() == 3 || args.size() == 4) && !dword) {
        bool done = args.size() == 3 ? orvo::reg::DeleteKey(*hive, key)
                                     : orvo::reg::DeleteValue(*hive, key, args[3]);
        return done ? kOk : kNotFound;
    }
    if (command == "list" && args.size() == 3 && !dword) {
        if (!orvo::reg::KeyExists(*hive, key)) return kNotFound;
        for (const std::string& name : orvo::reg::ListSubkeys(*hive, key)) std::printf("%s\\\n", name.c_str());
        for (const std::string& name : orvo::reg::ListValues(*hive, key)) {
            std::optional<orvo::reg::Value> value = orvo::reg::GetValue(*hive, key, name);
            if (!value) continue;
            std::printf("%s = ", name.empty() ? "(default)" : name.c_str());
            PrintValue(*value);
        }
        return kOk;
    }
    return Usage();
}
