// A file that the host sends, written to disk as its bytes arrive: a fresh
// temporary file beside where it belongs, hashed on the way, so memory does
// not grow with the file. Nothing appears under the final name until Commit;
// a spool that is dropped (a torn transfer, a wrong digest) removes its file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "launcher/connection/md5.h"

class PayloadSpool {
public:
    // Creates the temporary file beside `besidePath` for `length` bytes. A
    // length the disk cannot take (free space less a reserve) is refused
    // before anything is written: IsRefusedForSize and GetError say so.
    PayloadSpool(const std::string& besidePath, int64_t length);
    ~PayloadSpool();  // removes the temporary file unless it was committed

    PayloadSpool(const PayloadSpool&) = delete;
    PayloadSpool& operator=(const PayloadSpool&) = delete;

    // Hashes and writes the next bytes; after a failure they are only counted.
    void Write(const char* data, size_t size);
    // After the last byte: the digest is taken and the file is closed.
    void Finish();

    bool IsOk() const { return error_.empty(); }
    bool IsRefusedForSize() const { return refusedForSize_; }
    // Why the file could not be kept ("" while all is well).
    const std::string& GetError() const { return error_; }
    bool IsFinished() const { return finished_; }
    // 32 uppercase hexadecimal characters, after Finish.
    const std::string& GetDigest() const { return digest_; }
    int64_t GetLength() const { return length_; }
    // The temporary file ("" once committed or when it could not be made).
    const std::string& GetPath() const { return path_; }
    const std::string& GetBesidePath() const { return beside_; }

    // Renames the finished file over `target` (in the same folder as
    // `besidePath`) with `mode`; false leaves the temporary file in place.
    bool Commit(const std::string& target, unsigned mode = 0600);

    // Room kept free on the disk beyond the file itself.
    static constexpr int64_t kDiskReserve = 64 * 1024 * 1024;
    // Another reserve (tests stand in for a full disk with a large one).
    static void SetDiskReserve(int64_t bytes);

private:
    void Fail(const std::string& error);

    std::string beside_;
    std::string path_;
    int fd_ = -1;
    int64_t length_ = 0;
    int64_t written_ = 0;
    bool refusedForSize_ = false;
    bool finished_ = false;
    std::string error_;
    std::string digest_;
    Md5Context md5_;
};

using SpoolPtr = std::shared_ptr<PayloadSpool>;
