// The record of everything the test host sees and sends: one JSON object
// per line, flushed as it is written, so a test can read it while the host
// runs. Bytes that are not printable ASCII appear as \u00XX escapes.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

#include "host_wire.h"

class HostRecord {
public:
    bool Open(const std::string& path);  // "" or "-": standard error; "none": nothing is recorded
    // False when nothing is recorded: callers skip the work a record needs.
    bool IsOn() const { return file_ != nullptr; }

    static constexpr size_t kPayloadShown = 4096;
    ~HostRecord();

    // dir "in" (from the client) or "out"; `plain` is the decrypted
    // payload of a login connection ("" and left out when not decrypted).
    void Frame(int connection, const char* dir, const HostFrame& frame, bool decrypted, const std::string& plain);
    // A file reply sent in pieces: its first bytes and the digest of all.
    void FileFrame(int connection, int32_t code, const std::string& string1, int64_t length,
                   const std::string& first, const std::string& md5);
    // Connection events: accept, greeting, request, closed, fault, error...
    void Event(int connection, const std::string& event, const std::string& detail = std::string());

    static std::string Json(const std::string& bytes);

private:
    void Write(const std::string& line);

    std::mutex lock_;
    FILE* file_ = nullptr;
    bool own_ = false;
};
