// The host's policy for this workstation: the host may be switched off for
// clients, and it may demand working file-system encryption. The same class
// answers whether the system runs in FIPS mode (for the client identity).
#pragma once

#include <cstdint>
#include <string>

class RunnerOptions;

class PcRequirementsCheck {
public:
    static constexpr int kHostDisabled = 1;
    static constexpr int kEfsRequired = 3;
    static const char* const kHostDisabledText;
    static const char* const kEfsRequiredText;

    PcRequirementsCheck(uint32_t targetId, RunnerOptions* options);

    // True when the workstation may go on; with `report`, a refusal posts
    // EVT_PCRC_RESPONSE with its code and text.
    bool Check(bool report);

    // EVT_PCRC_RESPONSE to whatever the target id names now.
    void PostResponse(int code, const std::string& text);

    // Encrypts a fresh temporary file once per process and keeps the answer.
    bool TestEfs();
    // From the registry's FIPS policy values, once per process. Safe from
    // any thread: connections build their identity on their own threads.
    bool IsFipsMode();
    // HKCU\SOFTWARE\Orvo\CLIENT\NoReg exists (a key; its content is not read).
    bool HasNoRegKey();

    // Forgets the kept answers, so a test can run the first call again.
    static void ResetKeptAnswers();

private:
    uint32_t targetId_;
    RunnerOptions* options_;
};

// Makes the client identity of every host connection ask IsFipsMode (once
// at start-up, before a connection is made).
void InstallFipsModeQuery();
