// The host's manifest: the client files a workstation must hold, each with its
// MD5 digest and where it belongs.
//
//   <orvo_manifest>
//     <cache_version>7</cache_version>
//     <files>
//       <file name="lib/foo.dll" hash="..." dest="./sub" regdest="..." uid="..."
//             internal_hash="..." run="true" remove="1"/>
//     </files>
//   </orvo_manifest>
//
// Every child element of the first "files" element is an entry, whatever its
// name. Parsing resolves every entry's destinations (files, registry-named
// folders, registered class servers) and digests the files found there.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

struct ManifestEntry {
    std::string name;
    std::string hash;
    std::string internalHash;
    std::string dest;
    std::string uid;
    // Full paths with "/" separators, no duplicates (letter case counts).
    std::vector<std::string> destinations;
    // MD5 text of the file at each destination ("" when it is missing).
    std::vector<std::string> destinationHashes;
    std::string regdest;
    std::string run;
    bool remove = false;

    void Clear();
    // The last component of the name ("/" or "\" separated).
    std::string FileName() const;
    // Digests every destination anew.
    void ComputeDestinationHashes();
};

class Manifest {
public:
    // The folder that relative destinations and the saved manifest belong to.
    explicit Manifest(const std::string& directory);
    ~Manifest();

    Manifest(const Manifest&) = delete;
    Manifest& operator=(const Manifest&) = delete;

    // False when the text is not well-formed XML; the manifest is then
    // unchanged. A missing root or "files" gives an empty manifest.
    bool Parse(const std::string& text);

    // Writes the text unchanged to "<directory>/orvo.manifest", creating the
    // directory; the old file is replaced only by a complete new one.
    bool Save(const std::string& text) const;

    // The first entry whose name after its last "/" is exactly "kelvor.exe".
    ManifestEntry* FindSelfEntry() const;

    size_t GetCount() const { return entries_.size(); }
    ManifestEntry* GetEntry(size_t index) const;
    const std::string& GetDirectory() const { return directory_; }
    const std::string& GetCacheVersion() const { return cacheVersion_; }

    // The running program's path, which the self entry gets as its first
    // destination. Defaults to this executable; tests set another.
    void SetProgramPath(const std::string& path) { programPath_ = path; }
    const std::string& GetProgramPath() const { return programPath_; }

    // Every "\" becomes "/", every "/./" becomes "/".
    static std::string NormalisePath(std::string path);

    static constexpr const char* kSelfName = "kelvor.exe";
    static constexpr const char* kFileName = "orvo.manifest";

private:
    void Resolve(ManifestEntry& entry) const;
    // Whether an entry name names the program itself (after its last "/").
    static bool IsSelfName(const std::string& name);

    std::string directory_;
    std::string cacheVersion_;
    std::string programPath_;
    std::vector<std::unique_ptr<ManifestEntry>> entries_;
    ManifestEntry* self_ = nullptr;  // FindSelfEntry, set by Parse
};
