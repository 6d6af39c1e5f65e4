// sampleclient: a client application for tests and the demo.
//
//   sampleclient --token N [arguments...]
//
// Reads launch token N (the same user, at most 60 seconds old) with a reader
// of its own (token_reader.h), deletes it
// and appends one JSON line to the file named by ORVO_SAMPLECLIENT_RECORD:
//   {"argv":[...], "token_id":"N", "token_valid":true, "token_error":"",
//    "token":{"key":"value",...}}
// The record holds the password as the token carries it; nothing is printed.
//
// Environment:
//   ORVO_SAMPLECLIENT_RECORD    file to append the record to (none: no record)
//   ORVO_SAMPLECLIENT_WAIT_FOR  a path; keeps running until it exists (at most 120 s)
//   ORVO_SAMPLECLIENT_SIGNAL=1  asks the launcher for its login form again (SIGUSR1)
//   ORVO_SAMPLECLIENT_EXIT      the exit code (default 0; 998 ends with status 230)
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "platform/helpers/crypto.h"
#include "platform/helpers/environment.h"
#include "platform/helpers/files.h"
#include "token_reader.h"

namespace {

std::string TokenId(const std::vector<std::string>& args) {
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--token") return args[i + 1];
    return std::string();
}

std::string BuildRecord(const std::vector<std::string>& args, const std::string& id,
                        const sampleclient::TokenRead& token) {
    const bool valid = token.valid;
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("argv");
    writer.StartArray();
    for (const std::string& arg : args) writer.String(arg.c_str(), static_cast<rapidjson::SizeType>(arg.size()));
    writer.EndArray();
    writer.Key("token_id");
    writer.String(id.c_str(), static_cast<rapidjson::SizeType>(id.size()));
    writer.Key("token_valid");
    writer.Bool(valid);
    writer.Key("token_error");
    writer.String(token.error.c_str());
    writer.Key("token");
    writer.StartObject();
    if (valid) {
        for (const auto& [key, value] : token.entries) {
            writer.Key(key.c_str(), static_cast<rapidjson::SizeType>(key.size()));
            writer.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
        }
    }
    writer.EndObject();
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

bool AppendRecord(const std::string& path, const std::string& line) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = orvo::files::WriteAll(fd, line);
    return close(fd) == 0 && written;
}

void WaitFor(const std::string& path) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    struct stat st {};
    while (stat(path.c_str(), &st) != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

}  // namespace

int main(int argc, char** argv) {
    orvo::crypto::LoadDefaultProviders();
    std::vector<std::string> args(argv + 1, argv + argc);

    const std::string id = TokenId(args);
    sampleclient::TokenRead token;
    // A token number is decimal digits only: anything else names no token.
    if (!id.empty() && id.find_first_not_of("0123456789") == std::string::npos) {
        token = sampleclient::ReadToken(id, std::time(nullptr));
    } else {
        token.error = "no token number";
    }
    if (token.valid) std::remove(sampleclient::TokenPath(id).c_str());

    std::string recordPath = orvo::env::Value("ORVO_SAMPLECLIENT_RECORD");
    if (!recordPath.empty() && !AppendRecord(recordPath, BuildRecord(args, id, token)))
        std::fprintf(stderr, "sampleclient: cannot write the record file\n");

    std::string waitFor = orvo::env::Value("ORVO_SAMPLECLIENT_WAIT_FOR");
    if (!waitFor.empty()) WaitFor(waitFor);

    if (orvo::env::Value("ORVO_SAMPLECLIENT_SIGNAL") == "1") kill(getppid(), SIGUSR1);

    std::string code = orvo::env::Value("ORVO_SAMPLECLIENT_EXIT");
    return code.empty() ? 0 : std::atoi(code.c_str());
}
