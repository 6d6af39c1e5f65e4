/*
 * Builds the manifest XML the host serves and maps requested names to files on disk. Both go
 * through Root, which joins the scenario's files folder with manifest.root (default "client"). The
 * manifest is either the bytes of manifest.file, passed through unchanged, or a generated listing.
 * To generate it, the code walks the root, hashes each regular file with Md5HexOfFile, and merges
 * in attributes and extra entries from the entry.* scenario keys. All of this goes into a
 * name-ordered map before the XML is written out.
 */
#include "host_manifest.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <system_error>

#include "host_cipher.h"

namespace fs = std::filesystem;

namespace {

// Escapes the four characters that could break a double-quoted attribute value or element text.
// Apostrophes pass through, because every attribute here is written with double quotes.
std::string XmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Refuses a name that holds an embedded NUL or any ".." component, splitting on '/' only. For
// example, "a/../b" fails while "a..b" passes.
bool Contained(const std::string& name) {
    if (name.find('\0') != std::string::npos) return false;
    std::istringstream parts(name);
    std::string part;
    while (std::getline(parts, part, '/')) {
        if (part == "..") return false;
    }
    return true;
}

std::string Root(const Scenario& scenario) {
    const std::string files = scenario.GetPath("files");
    const std::string root = scenario.Get("manifest.root", "client");
    // An empty or "." root means the files folder itself. Otherwise, a files folder "/srv/t" with
    // the default root gives "/srv/t/client".
    return root.empty() || root == "." ? files : files + "/" + root;
}

}  // namespace

std::string ServedPath(const Scenario& scenario, const std::string& name) {
    const std::string files = scenario.GetPath("files");
    if (files.empty() || name.empty() || !Contained(name)) return std::string();
    // The leading slash serves as the separator, so "/x/y" becomes files + "/x/y" and the manifest
    // root is bypassed.
    if (name[0] == '/') return files + name;
    return Root(scenario) + "/" + name;
}

bool BuildHostManifest(const Scenario& scenario, std::string* text, std::string* error) {
    // A configured manifest.file replaces generation entirely, so no hashes or entry.* keys apply.
    // error is set only when the file cannot be opened.
    if (scenario.Has("manifest.file")) {
        std::string bytes;
        FILE* in = std::fopen(scenario.GetPath("manifest.file").c_str(), "rb");
        if (!in) {
            *error = "cannot read manifest.file";
            return false;
        }
        char buffer[65536];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.append(buffer, got);
        std::fclose(in);
        *text = bytes;
        return true;
    }

    // name -> attributes, in name order
    std::map<std::string, std::map<std::string, std::string>> entries;
    const std::string root = Root(scenario);
    std::error_code code;
    // A missing root is not an error; the manifest then holds only the entries from entry.* keys.
    // An error during iteration ends the walk early through the !code test.
    if (fs::is_directory(root, code)) {
        for (auto it = fs::recursive_directory_iterator(root, code); !code && it != fs::recursive_directory_iterator();
             it.increment(code)) {
            if (!it->is_regular_file(code)) continue;
            // generic_string gives '/' separators, matching the relative names that ServedPath
            // resolves below the root.
            const std::string name = fs::relative(it->path(), root, code).generic_string();
            entries[name]["hash"] = host_cipher::Md5HexOfFile(it->path().string());
        }
    }
    // entry.<name>.<attribute> = value; the name may hold dots, the attribute not.
    for (const std::string& key : scenario.KeysWithPrefix("entry.")) {
        const size_t dot = key.rfind('.');
        // The prefix "entry." is six characters, so a last dot at index 6 or earlier leaves no
        // name. For example, "entry.data/a.bin.size" gives the name "data/a.bin" and the attribute
        // "size".
        if (dot <= 6) continue;
        // A key can override the walked hash for an existing name, or add an entry that has no
        // file on disk.
        entries[key.substr(6, dot - 6)][key.substr(dot + 1)] = scenario.Get(key);
    }

    std::ostringstream out;
    out << "<?xml version=\"1.0\"?>\n<orvo_manifest>\n";
    out << "  <cache_version>" << XmlEscape(scenario.Get("manifest.cache_version", "1")) << "</cache_version>\n";
    out << "  <files>\n";
    for (const auto& [name, attributes] : entries) {
        out << "    <file name=\"" << XmlEscape(name) << "\"";
        for (const auto& [attribute, value] : attributes) {
            // An attribute named omit is never written, although the file element itself still is.
            if (attribute == "omit") continue;
            // Attribute names are written unescaped; only file names and values pass through
            // XmlEscape.
            out << " " << attribute << "=\"" << XmlEscape(value) << "\"";
        }
        out << "/>\n";
    }
    out << "  </files>\n</orvo_manifest>\n";
    *text = out.str();
    return true;
}
