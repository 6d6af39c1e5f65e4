// Splits arbitrary text by the Windows command-line rules; quoting the
// arguments again must give them back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "platform/winapi/process.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = fuzz_support::Text(data, size);
    // Any text, quotes and backslashes included, is split into arguments.
    const std::vector<std::string> argv = orvo::process::SplitCommandLine(text);
    std::vector<std::string> rest;
    // argv[0] is swapped for a plain name, so only the ordinary arguments are checked.
    rest.push_back("program");
    for (size_t i = 1; i < argv.size(); ++i) rest.push_back(argv[i]);
    // Joining and splitting again must return the same list.
    if (orvo::process::SplitCommandLine(orvo::process::JoinCommandLine(rest)) != rest) std::abort();
    for (const std::string& arg : rest) {
        const std::vector<std::string> one =
            orvo::process::SplitCommandLine("p " + orvo::process::QuoteArgument(arg, true));
        if (one.size() != 2 || one[1] != arg) std::abort();
    }
    return 0;
}
