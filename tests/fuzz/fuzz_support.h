// What the fuzz targets share: a private folder for files the code under
// test reads or writes (under TMPDIR, removed when the target ends), and
// message boxes that go nowhere.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/helpers/crypto.h"

namespace fuzz_support {

// A new folder "orvo-HINT-XXXXXX" under TMPDIR (else /tmp), removed with
// everything in it when the process exits.
inline std::string MakeRunFolder(const std::string& hint) {
    static std::mutex mutex;
    static std::vector<std::string> made;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvo-" + hint + "-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    std::lock_guard<std::mutex> lock(mutex);
    if (made.empty()) {
        std::atexit([] {
            for (const std::string& folder : made) {
                std::error_code ignored;
                std::filesystem::remove_all(folder, ignored);
            }
        });
    }
    made.push_back(pattern);
    return pattern;
}

// Made once per process: ORVO_ROOT, HOME and USERPROFILE point into it.
inline const std::string& Folder() {
    static const std::string folder = [] {
        const std::string made = MakeRunFolder("fuzz");
        setenv("ORVO_ROOT", made.c_str(), 1);
        setenv("HOME", made.c_str(), 1);
        setenv("USERPROFILE", made.c_str(), 1);
        setenv("ORVO_MSGBOX_LOG", "/dev/null", 1);
        setenv("CLIENTNAME", "FUZZHOST", 1);
        orvo::crypto::LoadDefaultProviders();
        return made;
    }();
    return folder;
}

inline std::string Text(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace fuzz_support
