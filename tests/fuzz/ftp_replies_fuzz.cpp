// FTP replies as the control's transfers meet them: a scripted server on
// loopback answers each command with the next line of the input (passive
// mode and the data still work), and a fetch or send runs against it. A
// fetch never leaves its temporary file, and only a whole one is put in
// place.
#include <dirent.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "controls/signing/logic/ftp_transfer.h"
#include "fuzz_support.h"
#include "platform/helpers/files.h"
#include "support/scripted_ftp_server.h"

namespace {

bool HasTemporaryFile(const std::string& folder) {
    bool found = false;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            if (std::string(entry->d_name).rfind(nimbrex::kFtpTempPrefix, 0) == 0) found = true;
        }
        closedir(dir);
    }
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const std::string folder = fuzz_support::Folder();
    // First byte: the direction and the transfer type; then the replies,
    // one a line (at most 24); after a NUL, what a RETR sends.
    const bool get = (data[0] & 1) != 0;
    const std::string rest = fuzz_support::Text(data + 1, size - 1);
    const size_t nul = rest.find('\0');
    orvo::test::ScriptedFtpServer::Script script;
    if (nul != std::string::npos) script.file = rest.substr(nul + 1);
    const std::string text = rest.substr(0, nul);
    for (size_t start = 0; start < text.size() && script.replies.size() < 24;) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        script.replies.push_back(line);
        start = end + 1;
    }
    if (script.replies.empty()) return 0;
    orvo::test::ScriptedFtpServer server;
    if (!server.Start(script)) std::abort();
    nimbrex::FtpOptions options;
    options.host = "127.0.0.1";
    options.port = server.Port();
    options.user = "webuser";
    options.password = "fuzz";
    options.ascii = (data[0] & 2) != 0;
    options.timeouts = {1, 1, 1};
    const std::string local = folder + "/doc.rtf";
    if (get) {
        std::remove(local.c_str());
        const nimbrex::FtpResult result = nimbrex::FtpGet(options, "doc.rtf", local);
        if (result.outcome == nimbrex::FtpOutcome::Done && !orvo::files::IsRegularFile(local)) std::abort();
        if (result.outcome != nimbrex::FtpOutcome::Done && orvo::files::Exists(local)) std::abort();
    } else {
        if (!orvo::files::WriteFileAtomic(local, "to the host\n")) std::abort();
        nimbrex::FtpPut(options, local, "doc.rtf");
    }
    if (HasTemporaryFile(folder)) std::abort();
    return 0;
}
