// The only place that knows the control's built-in secrets. They are kept
// masked and composed in memory when asked for, so no key stands in the
// file as one piece of text.
#include "controls/launcher/lanvik_secrets.h"

#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/winapi/registry.h"

namespace lanvik {

namespace {

constexpr const char* kSecurityKey = "Software\\Orvo\\Security";

constexpr uint8_t kAppKey[] = {0x16, 0x11, 0x43, 0xA2, 0xFF, 0xC9, 0xCD, 0x87};
constexpr uint8_t kAppIv[] = {0x37, 0x5E, 0x55, 0xD5, 0xF4, 0xAF, 0xFF, 0xDE};
constexpr uint8_t kPhrase[] = {0x31, 0x5F, 0x22, 0xF0, 0xBC, 0xB8, 0xE4, 0xC7, 0xF2, 0x95, 0xAC};
constexpr uint8_t kSalt[] = {0x09, 0x53, 0x18, 0xF5, 0xB7, 0xCA, 0xD0, 0x94};

template <size_t N>
std::string Unmask(const uint8_t (&masked)[N]) {
    std::string out(N, '\0');
    for (size_t i = 0; i < N; ++i) out[i] = static_cast<char>(masked[i] ^ ((0x5A + 13 * i) & 0xFF));
    return out;
}

// A setting replaces the built-in value only when it has a usable length.
std::string Setting(const char* name, std::string builtIn, size_t minLength, size_t maxLength) {
    std::optional<orvo::reg::Value> value = orvo::reg::GetValue(orvo::reg::Hive::LocalMachine, kSecurityKey, name);
    if (!value) return builtIn;
    if (value->type != orvo::reg::ValueType::String && value->type != orvo::reg::ValueType::Binary) return builtIn;
    if (value->data.size() < minLength || value->data.size() > maxLength) return builtIn;
    return value->data;
}

}  // namespace

const char kAppListKeySetting[] = "LanvikAppListKey";
const char kAppListIvSetting[] = "LanvikAppListIV";
const char kAuthPassphraseSetting[] = "LanvikAuthPassphrase";
const char kAuthSaltSetting[] = "LanvikAuthSalt";

AppListSecret GetAppListSecret() {
    return AppListSecret{Setting(kAppListKeySetting, Unmask(kAppKey), 8, 8),
                         Setting(kAppListIvSetting, Unmask(kAppIv), 8, 8)};
}

AuthTokenSecret GetAuthTokenSecret() {
    return AuthTokenSecret{Setting(kAuthPassphraseSetting, Unmask(kPhrase), 1, 256),
                           Setting(kAuthSaltSetting, Unmask(kSalt), 8, 8)};
}

}  // namespace lanvik
