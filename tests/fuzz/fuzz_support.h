// What the fuzz targets share: a private folder for files the code under
// test reads or writes, and message boxes that go nowhere.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/crypto.h"

namespace fuzz_support {

// Made once per process: ORVO_ROOT, HOME and USERPROFILE point into it.
inline const std::string& Folder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/orvo-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) std::abort();
        setenv("ORVO_ROOT", made, 1);
        setenv("HOME", made, 1);
        setenv("USERPROFILE", made, 1);
        setenv("ORVO_MSGBOX_LOG", "/dev/null", 1);
        setenv("CLIENTNAME", "FUZZHOST", 1);
        orvo::crypto::LoadDefaultProviders();
        return std::string(made);
    }();
    return folder;
}

inline std::string Text(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace fuzz_support
