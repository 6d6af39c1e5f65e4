/*
 * Converts between std::string bytes and wxString. It decodes UTF-8 first and falls back to
 * reading the bytes as Latin-1 when UTF-8 decoding of non-empty text yields nothing.
 */
#include "platform/ui/wx_text.h"

namespace orvo::ui {

wxString ToWx(const std::string& text) {
    wxString converted = wxString::FromUTF8(text.data(), text.size());
    if (converted.empty() && !text.empty()) converted = wxString(text.data(), wxConvISO8859_1, text.size());
    return converted;
}

std::string FromWx(const wxString& text) { return text.utf8_string(); }

}  // namespace orvo::ui
