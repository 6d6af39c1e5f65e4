// Ini files a page names: Nimbrex's GetINISettings and the private-profile
// reader under it, section lists and sections included.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "controls/signing/logic/work_folders.h"
#include "fuzz_support.h"
#include "platform/helpers/files.h"
#include "platform/winapi/private_profile.h"

namespace {

// Drops every status message and reports debugging off.
class Quiet : public nimbrex::StatusReport {
public:
    void Report(const std::string&) override {}
    bool DebugEnabled() const override { return false; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first call also points HOME and ORVO_ROOT at the run folder, where site.ini is rewritten
    // for each input.
    static const std::string folder = fuzz_support::Folder();
    const std::string file = folder + "/site.ini";
    if (!orvo::files::WriteFileAtomic(file, fuzz_support::Text(data, size))) std::abort();
    Quiet quiet;
    nimbrex::WorkFolderFiles files(&quiet);
    nimbrex::IniSettings settings;
    // The file exists, so reading must succeed whatever it holds, and host must stay within 99
    // characters.
    if (!files.ReadIniSettings(folder, "site.ini", &settings)) std::abort();
    if (settings.host.size() > 99) std::abort();

    std::vector<char> buffer(256);
    const uint32_t names = orvo::ini::GetPrivateProfileSectionNames(buffer.data(), buffer.size(), file);
    // A count at or past the 256 bytes given claims more than the buffer holds; each listed
    // section is read into 128 bytes under the same rule.
    if (names >= buffer.size()) std::abort();
    for (const std::string& section : orvo::ini::SplitNulList(buffer.data(), names)) {
        std::vector<char> keys(128);
        if (orvo::ini::GetPrivateProfileSection(section.c_str(), keys.data(), keys.size(), file) >= keys.size()) {
            std::abort();
        }
    }
    return 0;
}
