// Helpers of the launcher control's tests: the openssl command line as the
// page's provider, the argv recorder as every started program, and an
// event log.
#pragma once

#include <string>
#include <vector>

#include "controls/launcher/lanvik_events.h"
#include "platform/helpers/text.h"
#include "support/test_env.h"

namespace lanvik::test {

using orvo::text::Hex;

// Runs `openssl enc` with the arguments (providers for DES added); the
// output, trimmed of blanks at the ends.
std::string OpenSslEnc(std::vector<std::string> args, const std::string& input);

// The page's provider: Base64 (one line) of the ciphertext.
std::string ProviderEncryptAppList(const std::string& plain);
std::string ProviderEncryptAuthToken(const std::string& plain);

class EventLog : public LanvikEvents {
public:
    void Notify(const std::string& message) override { notes.push_back(message); }
    void Trace(const std::string& message) override { traces.push_back(message); }
    std::vector<std::string> notes;
    std::vector<std::string> traces;
    bool Mentions(const std::string& text) const;
};

// One start of the argv recorder.
struct Record {
    std::string program;
    std::vector<std::string> args;
    std::string cwd;
};

// Points ORVO_RECORD_FILE at a fresh file; returns its path.
std::string StartRecording();
// Waits (up to 20 s) until the file holds `count` records, and returns them.
std::vector<Record> WaitForRecords(const std::string& file, size_t count);

// Copies a recorder variant ("argv-recorder", "argv-recorder-v1",
// "argv-recorder-plain") to `path`, creating its folders.
void InstallRecorder(const std::string& path, const std::string& variant = "argv-recorder");

// Sets ORVO_MSGBOX_LOG to a fresh file; returns its path.
std::string LogMessageBoxes();

}  // namespace lanvik::test
