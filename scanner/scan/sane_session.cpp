/*
 * Drives one scanner session through SANE. The first question takes a process-wide lock and
 * initialises SANE. SetProperties then opens a device and sets mode, depth, resolution, source and
 * frame, and Acquire starts scans and reads frames into page images until the feeder is empty or
 * the callback stops. The handle lives in Impl and is closed by CloseSession, both before a new
 * SetProperties and when the session ends; the destructor then calls sane_exit and releases the
 * lock.
 */
#include "scanner/scan/sane_session.h"

#include <sane/saneopts.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstring>
#include <mutex>

#include "platform/helpers/text.h"
#include "scanner/core/imbrel_app.h"
#include "scanner/image/image_codec.h"
#include "scanner/scan/sane_library.h"

namespace imbrel {

struct SaneSession::Impl {
    // Set once the lock is taken and initialisation was tried; the destructor releases the lock
    // only then.
    bool started = false;
    // sane_init succeeded, so sane_exit is owed.
    bool initialised = false;
    SANE_Handle handle = nullptr;
    ScanProperties properties;
};

namespace {

// SANE keeps process-wide state: one session at a time.
std::mutex saneMutex;

const SANE_Option_Descriptor* FindOption(SANE_Handle handle, const char* name, SANE_Int* index) {
    // Option 0 is the option count in SANE, so the search starts at 1 and ends at the first index
    // with no descriptor.
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* d = Sane()->get_option_descriptor(handle, i);
        if (!d) return nullptr;
        if (d->name && std::strcmp(d->name, name) == 0) {
            *index = i;
            return d;
        }
    }
}

bool SetWord(SANE_Handle handle, const char* name, SANE_Word value, bool fixed) {
    SANE_Int index = 0;
    const SANE_Option_Descriptor* d = FindOption(handle, name, &index);
    if (!d || !SANE_OPTION_IS_SETTABLE(d->cap)) return false;
    SANE_Word word = value;
    // A plain integer given to a fixed-point option is converted, so 300 becomes 300 << 16; a
    // fixed value given to an integer option is converted back to whole units.
    if (d->type == SANE_TYPE_FIXED && !fixed) word = SANE_FIX(value);
    if (d->type == SANE_TYPE_INT && fixed) word = SANE_UNFIX(value);
    return Sane()->control_option(handle, index, SANE_ACTION_SET_VALUE, &word, nullptr) == SANE_STATUS_GOOD;
}

// A frame edge in fixed-point millimetres, rounded up to the device's step
// (a device that rounds to its step would otherwise cut the frame short).
bool SetFrameEdge(SANE_Handle handle, const char* name, SANE_Word fixedMm) {
    SANE_Int index = 0;
    const SANE_Option_Descriptor* d = FindOption(handle, name, &index);
    // A fixed range with a positive step is rounded up to that step. An integer range gets whole
    // millimetres, so 65537, just over 1 mm, becomes 2. Any other option gets the value as given.
    if (d && d->type == SANE_TYPE_FIXED && d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range) {
        const SANE_Range* r = d->constraint.range;
        if (r->quant > 0 && fixedMm > r->min) {
            // Rounds up to a whole number of steps above min and caps at max: min 0, quant 10 and
            // fixedMm 25 give 3 steps and 30.
            long long steps = (static_cast<long long>(fixedMm) - r->min + r->quant - 1) / r->quant;
            fixedMm = static_cast<SANE_Word>(std::min<long long>(r->min + steps * r->quant, r->max));
        }
    } else if (d && d->type == SANE_TYPE_INT && d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range) {
        // Integer millimetres: round up, not down.
        return SetWord(handle, name, (fixedMm + 65535) / 65536, false);
    }
    return SetWord(handle, name, fixedMm, true);
}

std::vector<std::string> StringChoices(SANE_Handle handle, const char* name) {
    std::vector<std::string> choices;
    SANE_Int index = 0;
    const SANE_Option_Descriptor* d = FindOption(handle, name, &index);
    // The string list ends at a null entry.
    if (d && d->type == SANE_TYPE_STRING && d->constraint_type == SANE_CONSTRAINT_STRING_LIST)
        for (const SANE_String_Const* s = d->constraint.string_list; *s; ++s) choices.emplace_back(*s);
    return choices;
}

bool SetString(SANE_Handle handle, const char* name, const std::string& value) {
    SANE_Int index = 0;
    const SANE_Option_Descriptor* d = FindOption(handle, name, &index);
    if (!d || !SANE_OPTION_IS_SETTABLE(d->cap) || d->type != SANE_TYPE_STRING) return false;
    // The buffer is zero-filled and at least the option's size, so SANE reads a terminated string
    // of the size it expects; a longer value still gets its terminator.
    std::vector<char> buffer(std::max<size_t>(d->size, value.size() + 1), '\0');
    std::memcpy(buffer.data(), value.c_str(), value.size());
    return Sane()->control_option(handle, index, SANE_ACTION_SET_VALUE, buffer.data(), nullptr) == SANE_STATUS_GOOD;
}

bool ContainsNoCase(const std::string& text, const char* part) {
    // Both sides are lowered, so "ADF Duplex" matches "duplex".
    return orvo::text::Lower(text).find(orvo::text::Lower(part)) != std::string::npos;
}

// The source entry for flatbed, feeder or feeder with duplex.
std::string PickSource(const std::vector<std::string>& choices, bool feeder, bool duplex) {
    auto isFeeder = [](const std::string& s) {
        return ContainsNoCase(s, "feeder") || ContainsNoCase(s, "adf");
    };
    // A duplex feeder entry is taken only when both are asked for; without one, a simplex feeder
    // entry follows. For {"Flatbed", "ADF Front", "ADF Duplex"}, feeder with duplex gives "ADF
    // Duplex", feeder alone gives "ADF Front", and neither gives "Flatbed".
    if (feeder && duplex)
        for (const auto& s : choices)
            if (isFeeder(s) && ContainsNoCase(s, "duplex")) return s;
    for (const auto& s : choices)
        if (feeder == isFeeder(s) && !ContainsNoCase(s, "duplex")) return s;
    // Empty when no entry fits, which SetProperties treats as having no feeder.
    return std::string();
}

// Each status gets its own code below -99: SANE_STATUS_INVAL (4) gives -104.
int AcquireFailure(SANE_Status status) { return -100 - static_cast<int>(status); }

// Reads one frame after a successful sane_start into a page.
SANE_Status ReadFrame(SANE_Handle handle, PageImage* out) {
    SANE_Parameters p;
    SANE_Status status = Sane()->get_parameters(handle, &p);
    if (status != SANE_STATUS_GOOD) return status;
    const bool rgb = p.format == SANE_FRAME_RGB;
    // Only single-pass gray or RGB frames of 1, 8 or 16 bits are read, and 1-bit RGB is refused.
    if ((p.format != SANE_FRAME_GRAY && !rgb) || p.pixels_per_line <= 0 || p.bytes_per_line <= 0 ||
        (p.depth != 1 && p.depth != 8 && p.depth != 16) || (rgb && p.depth == 1))
        return SANE_STATUS_UNSUPPORTED;
    const size_t bpl = static_cast<size_t>(p.bytes_per_line);
    const long long maxBytes = kMaxDecodedPixels * 6;  // 16-bit RGB at the pixel cap
    std::string data;
    // Reserves only when the device announces a line count and the total fits the cap; a frame of
    // unknown height (-1 lines) is read without reserving.
    if (p.lines > 0 && static_cast<long long>(p.lines) * static_cast<long long>(bpl) <= maxBytes)
        data.reserve(static_cast<size_t>(p.lines) * bpl);
    std::vector<SANE_Byte> buffer(65536);
    for (;;) {
        SANE_Int got = 0;
        status = Sane()->read(handle, buffer.data(), static_cast<SANE_Int>(buffer.size()), &got);
        if (status == SANE_STATUS_EOF) break;
        if (status != SANE_STATUS_GOOD) return status;
        data.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(got));
        // The cap is checked after each chunk, so a frame larger than the cap stops as out of
        // memory.
        if (static_cast<long long>(data.size()) > maxBytes) return SANE_STATUS_NO_MEM;
    }
    // Keeps whole lines only: a partial last line is dropped, and more lines than announced are
    // cut to the announced count.
    int lines = static_cast<int>(data.size() / bpl);
    if (p.lines > 0) lines = std::min(lines, p.lines);
    if (lines <= 0) return SANE_STATUS_IO_ERROR;
    const int w = p.pixels_per_line;
    // 1-bit frames stay 1-bit, RGB becomes 24-bit and gray becomes 8-bit.
    PageImage image = PageImage::Create(w, lines, p.depth == 1 ? 1 : rgb ? 24 : 8);
    if (image.IsEmpty()) return SANE_STATUS_NO_MEM;
    const int sampleBytes = p.depth == 16 ? 2 : 1;
    for (int y = 0; y < lines; ++y) {
        const auto* row = reinterpret_cast<const uint8_t*>(data.data() + size_t(y) * bpl);
        for (int x = 0; x < w; ++x) {
            uint32_t value;
            if (p.depth == 1) {
                // Bits are read most significant first, so x = 10 is bit 5 of byte 1.
                value = (row[x / 8] >> (7 - x % 8)) & 1;  // SANE: 1 = black, as the page
            } else {
                auto sample = [&](int i) -> uint32_t {
                    const uint8_t* s = row + size_t(i) * sampleBytes;
                    if (sampleBytes == 1) return s[0];
                    uint16_t v;
                    std::memcpy(&v, s, 2);  // host byte order
                    // Only the high byte of a 16-bit sample is kept: 0xABCD becomes 0xAB.
                    return v >> 8;
                };
                // The RGB samples sit at 3x, 3x+1 and 3x+2 and are packed as 0xRRGGBB.
                value = rgb ? (sample(3 * x) << 16 | sample(3 * x + 1) << 8 | sample(3 * x + 2)) : sample(x);
            }
            image.SetPixel(x, y, value);
        }
    }
    *out = std::move(image);
    return SANE_STATUS_GOOD;
}

}  // namespace

SaneSession::SaneSession() : impl_(std::make_unique<Impl>()) {}

// A session that never asked anything holds neither the lock nor SANE.
SaneSession::~SaneSession() {
    if (!impl_->started) return;
    CloseSession();
    // The device is closed before sane_exit, and the lock is released last, so the next session
    // starts only after SANE is shut down.
    if (impl_->initialised) Sane()->exit();
    saneMutex.unlock();
}

bool SaneSession::Initialised() {
    // SANE is loaded and started by the session's first question, not when
    // the session is made: a scan command that finds nothing to scan (the
    // one at start-up with a document open) loads none of it.
    if (!impl_->started) {
        // Taken on the first question and held until the destructor, so sessions on different
        // threads run one after another.
        saneMutex.lock();
        impl_->started = true;
        SANE_Int version = 0;
        // Without the library there is no scanner; nothing else is called then.
        impl_->initialised = Sane() && Sane()->init(&version, nullptr) == SANE_STATUS_GOOD;
    }
    return impl_->initialised;
}

std::vector<std::pair<std::string, std::string>> SaneSession::DeviceList() {
    std::vector<std::pair<std::string, std::string>> list;
    if (!Initialised()) return list;
    const SANE_Device** devices = nullptr;
    // SANE_TRUE asks for local devices only.
    if (Sane()->get_devices(&devices, SANE_TRUE) != SANE_STATUS_GOOD || !devices) return list;
    // The list ends at a null entry; missing names become empty strings, and the label is vendor
    // and model with a space between.
    for (const SANE_Device** d = devices; *d; ++d)
        list.emplace_back((*d)->name ? (*d)->name : "",
                          std::string((*d)->vendor ? (*d)->vendor : "") + " " + ((*d)->model ? (*d)->model : ""));
    return list;
}

bool SaneSession::IsAvailable() { return !DeviceList().empty(); }

bool SaneSession::EnumSources(std::vector<std::string>* names, int* result) {
    names->clear();
    if (!Initialised()) {
        *result = 0;
        return false;
    }
    for (const auto& device : DeviceList()) {
        WriteTrace("CPagePropDlg::EnumSourcesCallBack");
        names->push_back(device.first);
    }
    *result = 1;
    // Also succeeds with an empty list when SANE started but found no device.
    return true;
}

bool SaneSession::SetProperties(const ScanProperties& properties) {
    // Closes any device opened by an earlier call before opening the new one.
    CloseSession();
    impl_->properties = properties;
    auto devices = DeviceList();
    if (devices.empty()) return false;
    std::string name = devices.front().first;
    // The requested source is used when it is listed; otherwise the first device is used.
    for (const auto& d : devices)
        if (d.first == properties.source) name = d.first;
    if (Sane()->open(name.c_str(), &impl_->handle) != SANE_STATUS_GOOD) {
        impl_->handle = nullptr;
        return false;
    }
    SANE_Handle h = impl_->handle;
    // Mode and depth: line art where the device has it, else 1-bit gray.
    auto modes = StringChoices(h, SANE_NAME_SCAN_MODE);
    auto hasMode = [&](const char* m) { return std::find(modes.begin(), modes.end(), m) != modes.end(); };
    bool ok = true;
    // 2 is colour, 1 is gray and anything else is black and white; a failed bit depth does not
    // fail colour or gray.
    if (properties.pixelType == 2) {
        ok = SetString(h, SANE_NAME_SCAN_MODE, "Color");
        SetWord(h, SANE_NAME_BIT_DEPTH, 8, false);
    } else if (properties.pixelType == 1) {
        ok = SetString(h, SANE_NAME_SCAN_MODE, "Gray");
        SetWord(h, SANE_NAME_BIT_DEPTH, 8, false);
    } else if (hasMode("Lineart")) {
        ok = SetString(h, SANE_NAME_SCAN_MODE, "Lineart");
    } else {
        ok = SetString(h, SANE_NAME_SCAN_MODE, "Gray") && SetWord(h, SANE_NAME_BIT_DEPTH, 1, false);
    }
    // ok short-circuits, so once one setting fails, the later ones are not tried.
    ok = ok && SetWord(h, SANE_NAME_SCAN_RESOLUTION, properties.resolution, false);
    auto sources = StringChoices(h, SANE_NAME_SCAN_SOURCE);
    if (!sources.empty()) {
        std::string source = PickSource(sources, properties.feeder, properties.duplex);
        // A feeder run fails when the device lists no feeder source or no sources at all; the
        // handle stays open until CloseSession.
        if (source.empty() && properties.feeder) return false;  // no feeder on this device
        if (!source.empty()) ok = ok && SetString(h, SANE_NAME_SCAN_SOURCE, source);
    } else if (properties.feeder) {
        return false;
    }
    const int dpi = properties.resolution;
    // The frame starts at the origin; its far corner comes from the page size at the chosen dpi.
    ok = ok && SetWord(h, SANE_NAME_SCAN_TL_X, 0, true) && SetWord(h, SANE_NAME_SCAN_TL_Y, 0, true);
    ok = ok && SetFrameEdge(h, SANE_NAME_SCAN_BR_X, FrameFixedMm(properties.frameWidth, dpi));
    ok = ok && SetFrameEdge(h, SANE_NAME_SCAN_BR_Y, FrameFixedMm(properties.frameHeight, dpi));
    return ok;
}

int SaneSession::Acquire(bool /*showDriverUi: SANE devices have no dialog of their own*/,
                         const std::function<bool(PageImage&&)>& perImage) {
    SANE_Handle h = impl_->handle;
    // Without a device opened by SetProperties, Acquire fails as an invalid call.
    if (!h) return AcquireFailure(SANE_STATUS_INVAL);
    int images = 0;
    int result = kAcquireSuccess;
    for (;;) {
        SANE_Status status = Sane()->start(h);
        // An empty feeder after at least one page ends the loop with success; on the first start
        // it is a failure.
        if (status == SANE_STATUS_NO_DOCS && impl_->properties.feeder && images > 0) break;  // feeder empty
        if (status == SANE_STATUS_CANCELLED) {
            result = kAcquireCancelled;
            break;
        }
        if (status != SANE_STATUS_GOOD) {
            result = AcquireFailure(status);
            break;
        }
        PageImage image;
        status = ReadFrame(h, &image);
        if (status != SANE_STATUS_GOOD) {
            // Some backends stop their reader thread asynchronously in
            // sane_cancel; one stopped right after its start can take a
            // memory-allocator lock with it. Give it time to reach its
            // first write before cancelling.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            result = status == SANE_STATUS_CANCELLED ? kAcquireCancelled : AcquireFailure(status);
            break;
        }
        ++images;
        if (!perImage(std::move(image))) break;
        if (!impl_->properties.feeder) break;  // a flatbed gives one image per scan
    }
    // Cancel runs however the loop ended, so the device does not stay in a started scan.
    Sane()->cancel(h);
    return result;
}

void SaneSession::CloseSession() {
    if (impl_->handle) {
        // Resetting the handle makes a second call, and the destructor's call, do nothing more.
        Sane()->close(impl_->handle);
        impl_->handle = nullptr;
    }
}

}  // namespace imbrel
