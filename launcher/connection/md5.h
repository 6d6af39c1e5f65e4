// MD5 digests of files and texts as 32 uppercase hexadecimal characters,
// the form the manifest carries. Files are read in blocks through one
// buffer, so memory does not grow with the file size. The digest is the
// cryptographic library's plain MD5 function, which goes through no
// provider: MD5 here is a checksum of cache files, so it answers even where
// the system's default library context runs in FIPS mode (which has no
// MD5), and no process pays for a library context of its own to get it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct MD5state_st;

// The MD5 message digest, fed any number of byte runs.
class Md5Context {
public:
    Md5Context();
    ~Md5Context();
    Md5Context(const Md5Context&) = delete;
    Md5Context& operator=(const Md5Context&) = delete;

    void Reset();
    void Update(const void* data, size_t size);
    // Finishes the digest; the context must be Reset before reuse.
    void Final(unsigned char digest[16]);

private:
    std::unique_ptr<MD5state_st> context_;
};

class wxMD5 {
public:
    wxMD5() = default;
    // The text is the source.
    explicit wxMD5(const std::string& text);
    virtual ~wxMD5() = default;

    void SetSourceText(const std::string& text);
    void SetSourceFile(const std::string& path);

    // The digest of the current source, computed anew on every call; "" for
    // no source, an empty text, or a file that is missing, not a regular
    // file, unreadable or fails while being read. `yieldToGui` is accepted
    // for callers that pass it; nothing here runs an event loop.
    std::string Digest(bool yieldToGui = false);

    static std::string DigestOfText(const std::string& text);
    static std::string DigestOfFile(const std::string& path);

    // Digests compared without regard to letter case.
    static bool SameDigest(std::string_view a, std::string_view b);

private:
    enum class Source { kNone, kText, kFile };
    Source source_ = Source::kNone;
    std::string text_;
    std::string path_;
    std::string hex_;
};
