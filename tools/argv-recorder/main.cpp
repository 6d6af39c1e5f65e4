// A stand-in for programs that other programs start: it appends what it was
// started with (arguments and working folder) to the file named by
// ORVO_RECORD_FILE and ends with the exit code in ORVO_RECORD_EXIT (0 when
// unset). One record per start:
//   start <argv[0]>
//   arg <escaped argument>      (one line per argument after argv[0])
//   cwd <folder>
//   end
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#ifdef ORVO_RECORDER_VERSION
#include "platform/com/file_version.h"
ORVO_RECORDER_VERSION
#endif

namespace {

std::string Escape(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::string record = "start " + Escape(argc > 0 ? argv[0] : "") + "\n";
    for (int i = 1; i < argc; ++i) record += "arg " + Escape(argv[i]) + "\n";
    char cwd[4096];
    record += std::string("cwd ") + (getcwd(cwd, sizeof cwd) ? Escape(cwd) : "?") + "\nend\n";

    if (const char* file = std::getenv("ORVO_RECORD_FILE")) {
        // One write with O_APPEND keeps records of programs started together whole.
        int fd = open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ssize_t written = write(fd, record.data(), record.size());
            (void)written;
            close(fd);
        }
    }
    const char* code = std::getenv("ORVO_RECORD_EXIT");
    return code ? std::atoi(code) : 0;
}
