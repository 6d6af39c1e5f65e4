// Reads arbitrary text as a connection file, writes the store back over it
// and reads that again: what was read must come back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "launcher/app/connection_json.h"
#include "launcher/app/connection_store.h"

namespace {

void Compare(const ConnectionStore& a, const ConnectionStore& b) {
    if (a.GetTitles() != b.GetTitles()) std::abort();
    if (a.GetParameterNames() != b.GetParameterNames()) std::abort();
    if (a.GetBoolParameterNames() != b.GetBoolParameterNames()) std::abort();
    for (const std::string& name : a.GetParameterNames())
        if (a.GetParameter(name) != b.GetParameter(name)) std::abort();
    for (const std::string& name : a.GetBoolParameterNames())
        if (a.GetBoolParameter(name, false) != b.GetBoolParameter(name, false)) std::abort();
    for (const std::string& title : a.GetTitles()) {
        const Connection* left = a.FindConnection(title);
        const Connection* right = b.FindConnection(title);
        for (const auto& [key, value] : left->GetFields())
            if (right->GetValue(key) != value) std::abort();
        for (const auto& [key, value] : left->GetClientTokens().Entries())
            if (right->GetClientToken(key) != value) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::Folder();
    const std::string text = fuzz_support::Text(data, size);
    ConnectionStore store;
    // Only a file that loads cleanly is ever replaced.
    if (ParseConnectionJson(text, &store) != ConnectionFileState::Loaded) return 0;
    std::string written;
    if (!WriteConnectionJson(&store, true, text, &written)) return 0;
    ConnectionStore back;
    if (ParseConnectionJson(written, &back) != ConnectionFileState::Loaded) std::abort();
    Compare(store, back);
    return 0;
}
