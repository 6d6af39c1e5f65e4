// The built-in key and initialisation vector of the program-wide cipher, and
// the one place that decides which pair is in force. The pair is never held
// as one piece of text in the program: it is put together from scattered
// pieces the first time a cipher call needs it. A site may replace it with
// settings under HKLM\Software\Orvo\Security; a setting of the wrong length
// or with characters outside printable ASCII is ignored.
#include "platform/shared/cipher.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>

#include "platform/winapi/debug_output.h"
#include "platform/winapi/registry.h"

namespace {

constexpr std::size_t kKeyLength = 16;
constexpr std::size_t kIvLength = 8;

// Each piece is masked so that no readable run of the pair sits in the binary.
constexpr unsigned char kMask = 0x5A;
constexpr std::array<unsigned char, 4> kKeyPieceC = {'t' ^ kMask, 'Q' ^ kMask, '8' ^ kMask, '!' ^ kMask};
constexpr std::array<unsigned char, 4> kKeyPieceA = {'R' ^ kMask, 'v' ^ kMask, '4' ^ kMask, 'k' ^ kMask};
constexpr std::array<unsigned char, 4> kIvPieceB = {'z' ^ kMask, '6' ^ kMask, 'P' ^ kMask, 'e' ^ kMask};
constexpr std::array<unsigned char, 4> kKeyPieceD = {'e' ^ kMask, '2' ^ kMask, 'W' ^ kMask, 'x' ^ kMask};
constexpr std::array<unsigned char, 4> kIvPieceA = {'N' ^ kMask, '3' ^ kMask, 'h' ^ kMask, 'c' ^ kMask};
constexpr std::array<unsigned char, 4> kKeyPieceB = {'%' ^ kMask, 'm' ^ kMask, 'J' ^ kMask, '7' ^ kMask};

// Read at run time, so the compiler cannot fold the pieces back into text.
volatile unsigned char g_runtimeMask = kMask;

template <std::size_t N>
void Unmask(const std::array<unsigned char, 4>& piece, std::array<char, N>& into, std::size_t at) {
    for (std::size_t i = 0; i < piece.size(); ++i) into[at + i] = static_cast<char>(piece[i] ^ g_runtimeMask);
}

// The pair in force; text of 16 (8) characters followed by a NUL.
std::array<char, kKeyLength + 1> g_key{};
std::array<char, kIvLength + 1> g_iv{};
std::once_flag g_keyReady;

bool IsPrintableAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

// A setting replaces the built-in value only when it has the right form.
std::optional<std::string> ReadSetting(const char* name, std::size_t length) {
    std::optional<std::string> value =
        orvo::reg::GetString(orvo::reg::Hive::LocalMachine, "Software\\Orvo\\Security", name);
    if (!value) return std::nullopt;
    if (value->size() != length || !IsPrintableAscii(*value)) {
        orvo::debug::Output(std::string("Setting ") + name + " ignored: it must be " + std::to_string(length) +
                            " printable characters.\n");
        return std::nullopt;
    }
    return value;
}

void ComposePair() {
    Unmask(kKeyPieceA, g_key, 0);
    Unmask(kKeyPieceB, g_key, 4);
    Unmask(kKeyPieceC, g_key, 8);
    Unmask(kKeyPieceD, g_key, 12);
    g_key[kKeyLength] = '\0';
    Unmask(kIvPieceA, g_iv, 0);
    Unmask(kIvPieceB, g_iv, 4);
    g_iv[kIvLength] = '\0';

    if (std::optional<std::string> key = ReadSetting("ConfigCipherKey", kKeyLength)) {
        std::copy(key->begin(), key->end(), g_key.begin());
    }
    if (std::optional<std::string> iv = ReadSetting("ConfigCipherIV", kIvLength)) {
        std::copy(iv->begin(), iv->end(), g_iv.begin());
    }
}

}  // namespace

void InitConfigCipherKey() { std::call_once(g_keyReady, ComposePair); }

namespace config_cipher_internal {

const unsigned char* Key() {
    InitConfigCipherKey();
    return reinterpret_cast<const unsigned char*>(g_key.data());
}

const unsigned char* IV() {
    InitConfigCipherKey();
    return reinterpret_cast<const unsigned char*>(g_iv.data());
}

}  // namespace config_cipher_internal
