// Publishing a launch token file: the one writer of "tkn.N" files that
// kelvor and the launcher control share. A token appears under its number
// only whole: it is written and synced under a hidden temporary name (which
// readers and the sweep pass over) and then linked to the first free
// number; the link fails when the number is taken, so racing writers never
// share a file and the later one moves on.
#pragma once

#include <string>

namespace orvo::tokens {

struct PublishResult {
    enum class Stage { Done, Create, Write };
    Stage stage = Stage::Create;  // where it failed; Done on success
    int error = 0;                // errno of the failure
    std::string id;               // the number as text on success, else ""
    bool ok() const { return stage == Stage::Done; }
};

// Writes `bytes` as "tkn.N" in `folder` (which ends in "/" and exists),
// mode 0600, N the first number whose name is free.
PublishResult PublishTokenFile(const std::string& folder, const std::string& bytes);

// Called after the bytes are written and before they are published; tests
// use it to hold a writer at its most fragile moment. nullptr: none.
void SetBeforePublishHook(void (*hook)());

}  // namespace orvo::tokens
