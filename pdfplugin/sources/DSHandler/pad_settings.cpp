/*
 * Reads the six capture settings from the profile file, and each falls back to its default when it
 * is absent.
 */
#include "pdfplugin/sources/DSHandler/pad_settings.h"

#include <algorithm>

#include "platform/winapi/private_profile.h"

namespace penvoss {

PadSettings ReadPadSettings() {
    // By its bare name: the profile functions look in the Windows folder.
    const char* file = "PenvossPdf.ini";
    PadSettings settings;
    // The compression mode is clamped up to 1, so a stored 0 or negative value still yields 1.
    settings.compressionMode = std::max(orvo::ini::GetPrivateProfileInt("PenvossPdf", "CompressionMode", 1, file), 1);
    settings.saveAs = orvo::ini::GetPrivateProfileInt("PenvossPdf", "SaveAs", 1, file);
    settings.pdfPenWidth = orvo::ini::GetPrivateProfileInt("PenvossPdf", "PdfPenWidth", 4, file);
    // The justify values come from a separate Justify section of the same file.
    settings.justifyX = orvo::ini::GetPrivateProfileInt("Justify", "JustifyX", 50, file);
    settings.justifyY = orvo::ini::GetPrivateProfileInt("Justify", "JustifyY", 50, file);
    settings.justifyMode = orvo::ini::GetPrivateProfileInt("Justify", "JustifyMode", 5, file);
    return settings;
}

}  // namespace penvoss
