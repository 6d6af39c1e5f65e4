/*
 * Parses the manifest XML into owned entries, works out where each entry's file lives on this
 * machine, digests the files found there, and saves the raw text. Parse reads the cache version,
 * then walks the files element twice: once to count children, which sizes the digest pool and the
 * entry list, and once to build each entry, mark the first self-named one, resolve it and queue
 * its destinations. After FileDigests finishes, its flat hash list is sliced back into each
 * entry's destinationHashes by running offset. Resolve relies on self_ being set before it runs
 * for that entry.
 */
#include "launcher/connection/manifest.h"

#include <tinyxml2.h>

#include <algorithm>

#include "launcher/connection/md5.h"
#include "launcher/connection/update_hashing.h"
#include "platform/helpers/paths.h"
#include "platform/winapi/registry.h"

namespace {

std::string Attribute(const tinyxml2::XMLElement* element, const char* name) {
    const char* value = element->Attribute(name);
    return value ? std::string(value) : std::string();
}

void Replace(std::string& text, char from, char to) { std::replace(text.begin(), text.end(), from, to); }

// A registry reference's folder: HKEY_CURRENT_USER first, then
// HKEY_LOCAL_MACHINE when the value is missing or empty there.
std::string RegistryFolder(const std::string& key, const std::string& valueName) {
    using orvo::reg::Hive;
    for (Hive hive : {Hive::CurrentUser, Hive::LocalMachine}) {
        std::optional<std::string> value = orvo::reg::GetString(hive, key, valueName);
        if (value && !value->empty()) return *value;
    }
    return std::string();
}

// A file name taken from a host-made entry name stays inside its folder.
bool UsableFileName(const std::string& name) { return orvo::paths::IsPlainFileName(name); }

}  // namespace

// ---- ManifestEntry ----

void ManifestEntry::Clear() {
    name.clear();
    hash.clear();
    internalHash.clear();
    dest.clear();
    uid.clear();
    destinations.clear();
    destinationHashes.clear();
    regdest.clear();
    run.clear();
    remove = false;
}

std::string ManifestEntry::FileName() const {
    // Both separators count: "lib\\foo.dll" and "lib/foo.dll" both give "foo.dll", and a name
    // ending in a separator gives "".
    const size_t last = name.find_last_of("/\\");
    return last == std::string::npos ? name : name.substr(last + 1);
}

void ManifestEntry::ComputeDestinationHashes() {
    destinationHashes.clear();
    // Hashes stay index-aligned with destinations; a path that is missing or not a regular file
    // gives "" from DigestOfFile.
    for (const std::string& path : destinations) destinationHashes.push_back(wxMD5::DigestOfFile(path));
}

// ---- Manifest ----

Manifest::Manifest(const std::string& directory)
    : directory_(directory), programPath_(orvo::paths::ExecutablePath()) {}

Manifest::~Manifest() = default;

ManifestEntry* Manifest::GetEntry(size_t index) const {
    // An out-of-range index gives nullptr rather than failing.
    return index < entries_.size() ? entries_[index].get() : nullptr;
}

ManifestEntry* Manifest::FindSelfEntry() const { return self_; }

bool Manifest::IsSelfName(const std::string& name) {
    // Only "/" splits here, so "bin\\kelvor.exe" is not a self name even though its FileName is
    // "kelvor.exe".
    const size_t slash = name.rfind('/');
    return (slash == std::string::npos ? name : name.substr(slash + 1)) == kSelfName;
}

std::string Manifest::NormalisePath(std::string path) {
    Replace(path, '\\', '/');
    // Erasing two characters turns "/./" into "/", and the search resumes at the same spot so
    // chains collapse: "a/././b" becomes "a/./b", then "a/b"; a leading "./" has no slash before
    // it and stays.
    for (size_t at = path.find("/./"); at != std::string::npos; at = path.find("/./", at)) path.erase(at, 2);
    return path;
}

bool Manifest::Parse(const std::string& text) {
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    // Returning here, before anything is cleared, leaves the previous entries, self entry and
    // cache version in place.
    if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) return false;

    entries_.clear();
    self_ = nullptr;
    cacheVersion_.clear();
    const tinyxml2::XMLElement* root = document.FirstChildElement("orvo_manifest");
    if (!root) return true;
    if (const tinyxml2::XMLElement* version = root->FirstChildElement("cache_version")) {
        if (const char* value = version->GetText()) cacheVersion_ = value;
    }
    const tinyxml2::XMLElement* files = root->FirstChildElement("files");
    if (!files) return true;
    // Every child element counts, whatever its tag, matching the loop below that turns each one
    // into an entry.
    size_t count = 0;
    for (const tinyxml2::XMLElement* element = files->FirstChildElement(); element;
         element = element->NextSiblingElement()) {
        ++count;
    }
    // The destinations are digested on other threads while the entries
    // after them are still being read and resolved; the digests land in
    // entry order as if taken one by one.
    FileDigests digests(count);
    entries_.reserve(count);
    for (const tinyxml2::XMLElement* element = files->FirstChildElement(); element;
         element = element->NextSiblingElement()) {
        auto entry = std::make_unique<ManifestEntry>();
        entry->name = Attribute(element, "name");
        entry->hash = Attribute(element, "hash");
        entry->internalHash = Attribute(element, "internal_hash");
        entry->dest = Attribute(element, "dest");
        entry->regdest = Attribute(element, "regdest");
        entry->uid = Attribute(element, "uid");
        entry->run = Attribute(element, "run");
        // Any non-empty value sets the flag, so remove="0" also marks the entry for removal.
        entry->remove = !Attribute(element, "remove").empty();
        // The first entry of the program's own name is the self entry.
        if (!self_ && IsSelfName(entry->name)) self_ = entry.get();
        // Resolve runs after self_ is set, so the self entry already gets the program path as its
        // first destination.
        Resolve(*entry);
        // Paths are queued entry by entry in destination order; the slicing after Finish depends
        // on this exact order.
        for (const std::string& path : entry->destinations) digests.Add(path);
        entries_.push_back(std::move(entry));
    }
    const std::vector<std::string> hashes = digests.Finish();
    size_t next = 0;
    // Example: entries with 2, 0 and 1 destinations take hashes [0,2), [2,2) and [2,3) of the flat
    // list.
    for (const auto& entry : entries_) {
        entry->destinationHashes.assign(hashes.begin() + static_cast<long>(next),
                                        hashes.begin() + static_cast<long>(next + entry->destinations.size()));
        next += entry->destinations.size();
    }
    return true;
}

void Manifest::Resolve(ManifestEntry& entry) const {
    // Every path is normalised before the duplicate check, so "a\\b" and "a/./b" count as the same
    // "a/b" and keep their first position.
    auto add = [&entry](const std::string& path) {
        const std::string normal = NormalisePath(path);
        if (std::find(entry.destinations.begin(), entry.destinations.end(), normal) == entry.destinations.end()) {
            entry.destinations.push_back(normal);
        }
    };
    const std::string fileName = entry.FileName();

    if (&entry == FindSelfEntry() && !programPath_.empty()) add(programPath_);

    // Only one source is used per entry: regdest wins over uid, and uid over dest.
    if (!entry.regdest.empty()) {
        size_t start = 0;
        // Example: "Software\\A\\Path;Software\\B\\Dir" yields key Software\\A with value Path,
        // then key Software\\B with value Dir; an empty item, as after a trailing ";", ends the
        // walk.
        while (start <= entry.regdest.size()) {
            const size_t end = std::min(entry.regdest.find(';', start), entry.regdest.size());
            std::string item = entry.regdest.substr(start, end - start);
            if (item.empty()) break;
            Replace(item, '\\', '/');
            // Splitting happens on "/" and the key is turned back to "\\" for the registry; an
            // item with no separator is a value name under an empty key.
            const size_t slash = item.rfind('/');
            std::string key = slash == std::string::npos ? std::string() : item.substr(0, slash);
            const std::string valueName = slash == std::string::npos ? item : item.substr(slash + 1);
            Replace(key, '/', '\\');
            const std::string folder = RegistryFolder(key, valueName);
            // The file name is the same for every item, so either every registry folder gets a
            // destination or none does.
            if (UsableFileName(fileName)) add(orvo::paths::MapWindowsPath(folder) + "\\" + fileName);
            start = end + 1;
        }
    } else if (!entry.uid.empty()) {
        // Each of these keys that exists under the classes root adds its default value, so one uid
        // can give up to four server paths.
        static const char* const kClassKeys[] = {
            "CLSID\\{%s}\\InprocServer32",
            "CLSID\\{%s}\\LocalServer32",
            "Wow6432Node\\CLSID\\{%s}\\InprocServer32",
            "Wow6432Node\\CLSID\\{%s}\\LocalServer32",
        };
        for (const char* pattern : kClassKeys) {
            std::string key = pattern;
            // The uid goes inside the braces in place of "%s".
            key.replace(key.find("%s"), 2, entry.uid);
            if (!orvo::reg::KeyExists(orvo::reg::Hive::ClassesRoot, key)) continue;
            std::optional<std::string> server = orvo::reg::GetString(orvo::reg::Hive::ClassesRoot, key, "");
            if (server && !server->empty()) add(orvo::paths::MapWindowsPath(*server));
        }
    } else if (UsableFileName(fileName)) {
        // Example: directory "/m", dest "./sub", name "lib/foo.dll" gives "/m/sub/foo.dll"; dest
        // "/opt" gives "/opt/foo.dll"; no dest gives "/m/foo.dll".
        if (!entry.dest.empty() && entry.dest[0] == '/') {
            add(entry.dest + "/" + fileName);
        } else if (!entry.dest.empty()) {
            const std::string dest = entry.dest.rfind("./", 0) == 0 ? entry.dest.substr(2) : entry.dest;
            add(directory_ + "/" + dest + "/" + fileName);
        } else {
            add(directory_ + "/" + fileName);
        }
    }
}

bool Manifest::Save(const std::string& text) const {
    // With no directory there is nowhere to save, so it fails rather than writing beside the
    // working directory.
    if (directory_.empty()) return false;
    // The manifest directory itself is made too, so the first login's
    // manifest is not lost.
    if (!orvo::paths::MakeFolders(directory_, 0755)) return false;
    return orvo::paths::WriteFileAtomic(directory_ + "/" + kFileName, text);
}
