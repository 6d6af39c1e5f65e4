/*
 * Implements the launcher tests' helpers. Encryption is done the way the page's provider does it,
 * by running the openssl command line. Notify and Trace messages are collected into two lists. The
 * tests reach the argv recorder program through environment variables and the file it writes.
 * StartRecording and LogMessageBoxes set ORVO_RECORD_FILE and ORVO_MSGBOX_LOG in this process,
 * which child programs inherit, so each must run before the code under test starts a program or
 * shows a box. WaitForRecords then polls the file that the started recorders write.
 */
#include "lanvik_test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "controls/launcher/lanvik_ciphers.h"
#include "controls/launcher/lanvik_secrets.h"
#include "platform/com/variant.h"
#include "platform/helpers/text.h"
#include "support/test_env.h"

namespace lanvik::test {

namespace {

// A record's line as the recorder escapes it (\\ and \xHH).
std::string Unescape(const std::string& text) {
    std::string out;
    // EXPECT rather than ASSERT: a line that cannot be unescaped fails the test, yet parsing goes
    // on with whatever out holds.
    EXPECT_TRUE(orvo::com::UnescapeText(text, &out)) << text;
    return out;
}

}  // namespace

std::string OpenSslEnc(std::vector<std::string> args, const std::string& input) {
    // With OpenSSL 3, DES needs the legacy provider; naming any provider turns off the automatic
    // default one, so default is listed too.
    std::vector<std::string> argv{"openssl", "enc", "-provider", "legacy", "-provider", "default"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    EXPECT_EQ(orvo::test::RunProgram(argv, &out, input), 0) << "openssl enc failed";
    // Trimming drops the newline openssl ends its output with, so the result can be compared or
    // stored as a plain value.
    return orvo::text::Trim(out);
}

std::string ProviderEncryptAppList(const std::string& plain) {
    const AppListSecret secret = GetAppListSecret();
    // -K and -iv give the key and iv in hex, so openssl derives nothing from a password and adds
    // no salt; -a -A writes Base64 on a single line.
    return OpenSslEnc({"-des-cbc", "-K", Hex(secret.key), "-iv", Hex(secret.iv), "-a", "-A"}, plain);
}

std::string ProviderEncryptAuthToken(const std::string& plain) {
    std::string key, iv;
    // The key and iv come from the control's own derivation, so the test and the control encrypt
    // with the same values; if derivation fails the test fails but openssl still runs.
    EXPECT_TRUE(LanvikCiphers::DeriveAuthKey(&key, &iv));
    return OpenSslEnc({"-aes-256-cbc", "-K", Hex(key), "-iv", Hex(iv), "-a", "-A"}, plain);
}

bool EventLog::Mentions(const std::string& text) const {
    // Both lists are searched, and any message containing text as a substring counts.
    for (const auto* list : {&notes, &traces}) {
        for (const std::string& line : *list) {
            if (line.find(text) != std::string::npos) return true;
        }
    }
    return false;
}

std::string StartRecording() {
    const std::string file = orvo::test::MakeTempFolder("record") + "/starts.txt";
    // Overwrites any earlier file setting; clearing ORVO_RECORD_EXIT stops an exit code set by
    // another test from reaching the recorders started next.
    setenv("ORVO_RECORD_FILE", file.c_str(), 1);
    unsetenv("ORVO_RECORD_EXIT");
    return file;
}

std::vector<Record> WaitForRecords(const std::string& file, size_t count) {
    std::vector<Record> records;
    // The whole file is read again on every pass until the deadline, 20 seconds from the first
    // call.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        // Each pass parses from scratch, so the list is emptied first.
        records.clear();
        std::istringstream in(orvo::test::FileExists(file) ? orvo::test::ReadFile(file) : std::string());
        std::string line;
        Record current;
        while (std::getline(in, line)) {
            // A "start" line begins a new record, dropping args and cwd; "arg" lines append, "cwd"
            // sets, and only "end" commits, so a recorder still writing its lines is not counted
            // half-read.
            if (line.rfind("start ", 0) == 0) {
                current = Record{Unescape(line.substr(6)), {}, {}};
            } else if (line.rfind("arg ", 0) == 0) {
                current.args.push_back(Unescape(line.substr(4)));
            } else if (line.rfind("cwd ", 0) == 0) {
                current.cwd = Unescape(line.substr(4));
            } else if (line == "end") {
                records.push_back(current);
            }
        }
        // Returns as soon as at least count records exist, possibly more; with count 0 it returns
        // on the first pass with whatever the file holds then.
        if (records.size() >= count || std::chrono::steady_clock::now() > deadline) return records;
        // Polls every 20 milliseconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void InstallRecorder(const std::string& path, const std::string& variant) {
    namespace fs = std::filesystem;
    // Missing parent folders are created first, so a program can be placed at any mapped path.
    fs::create_directories(fs::path(path).parent_path());
    // The variant is copied from the build's binary folder, replacing any file already at path.
    fs::copy_file(std::string(ORVO_BIN_DIR) + "/" + variant, path, fs::copy_options::overwrite_existing);
    // Mode 0755 makes the copy executable by everyone and writable by its owner.
    chmod(path.c_str(), 0755);
}

std::string LogMessageBoxes() {
    const std::string file = orvo::test::MakeTempFolder("boxes") + "/boxes.txt";
    // Each call makes a new folder, so every log starts out without a file.
    setenv("ORVO_MSGBOX_LOG", file.c_str(), 1);
    return file;
}

}  // namespace lanvik::test
