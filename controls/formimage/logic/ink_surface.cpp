/*
 * Implements the ink's binary text form and the surface's stroke collection. Save writes header,
 * counts and points little-endian and Base64-encodes them; Load reverses this with a
 * bounds-checked Reader and swaps in the strokes only once the whole text has checked out. Mouse
 * input builds the open stroke in current_, from a left-button down through moves to the up, which
 * hands it to the ink and fires the stroke event. Every mouse handler does nothing while the
 * surface is disabled.
 */
#include "controls/formimage/logic/ink_surface.h"

#include <cmath>

#include "platform/helpers/base64.h"

namespace plenvo {

namespace {

constexpr char kMagic[] = "OINK";
constexpr uint8_t kVersion = 1;

// Low byte first, so 0x01020304 is written as 04 03 02 01.
void Put32(std::string* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Borrows the decoded bytes by reference, so the string must outlive the reader; at_ never passes
// the end because each read checks the remaining length first.
class Reader {
public:
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}
    bool U32(uint32_t* value) {
        if (bytes_.size() - at_ < 4) return false;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes_[at_ + i])) << (8 * i);
        at_ += 4;
        *value = v;
        return true;
    }
    size_t Left() const { return bytes_.size() - at_; }
    bool Skip(size_t n) {
        if (Left() < n) return false;
        at_ += n;
        return true;
    }
    const char* Here() const { return bytes_.data() + at_; }

private:
    const std::string& bytes_;
    size_t at_ = 0;
};

// Rounds to the nearest ink unit: pixel 10 becomes 10 × 26.458… = 264.58, stored as 265.
InkPoint ToInk(int x, int y) {
    return {static_cast<int32_t>(std::lround(x * kInkUnitsPerPixel)),
            static_cast<int32_t>(std::lround(y * kInkUnitsPerPixel))};
}

}  // namespace

std::string InkData::Save() const {
    std::string bytes(kMagic, 4);
    bytes.push_back(static_cast<char>(kVersion));
    Put32(&bytes, static_cast<uint32_t>(strokes_.size()));
    for (const InkStroke& stroke : strokes_) {
        Put32(&bytes, static_cast<uint32_t>(stroke.size()));
        for (const InkPoint& point : stroke) {
            // Negative coordinates go out as their two's-complement bits, and Load's cast back to
            // int32 restores them.
            Put32(&bytes, static_cast<uint32_t>(point.x));
            Put32(&bytes, static_cast<uint32_t>(point.y));
        }
    }
    return orvo::base64::Encode(bytes);
}

bool InkData::Load(const std::string& text) {
    std::string bytes;
    orvo::base64::Decode(text, &bytes);
    // Only the exact text Save writes: no blanks, breaks or junk after it.
    if (bytes.empty() || orvo::base64::Encode(bytes) != text) return false;
    Reader in(bytes);
    if (in.Left() < 5 || std::string(in.Here(), 4) != kMagic || static_cast<uint8_t>(in.Here()[4]) != kVersion) {
        return false;
    }
    in.Skip(5);
    uint32_t count = 0;
    // Each stroke needs at least its 4-byte point count, so a count above the remaining bytes / 4
    // cannot be real and is refused before the vector is sized.
    if (!in.U32(&count) || count > kMaxStrokes || count > in.Left() / 4) return false;
    std::vector<InkStroke> strokes(count);
    uint32_t total = 0;
    for (InkStroke& stroke : strokes) {
        uint32_t points = 0;
        // Each point takes 8 bytes, so this bound plus the running total against kMaxPoints limits
        // the resize to what the text can actually hold.
        if (!in.U32(&points) || points > in.Left() / 8 || (total += points) > kMaxPoints) return false;
        stroke.resize(points);
        for (InkPoint& point : stroke) {
            uint32_t x = 0, y = 0;
            // The points check above guarantees 8 bytes per point, so these reads cannot fail.
            in.U32(&x);
            in.U32(&y);
            point = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
        }
    }
    if (in.Left() != 0) return false;
    // Only now do the strokes change, so every early false leaves the previous ink untouched.
    strokes_ = std::move(strokes);
    return true;
}

void InkSurface::MouseDown(int button, int x, int y) {
    if (!enabled) return;
    // Only the left button starts a stroke, and a new press drops any stroke still open; the
    // mouseDown event still fires for every button.
    if (button == 1 && collecting) current_ = InkStroke{ToInk(x, y)};
    if (events_.mouseDown) events_.mouseDown(button, x, y);
}

void InkSurface::MouseMove(int x, int y) {
    if (enabled && current_) current_->push_back(ToInk(x, y));
}

void InkSurface::MouseUp(int button, int x, int y) {
    if (!enabled) return;
    if (button == 1 && current_) {
        InkPoint last = ToInk(x, y);
        // A press and release on the same spot leaves a one-point stroke, and the end point is
        // never doubled; the stroke event fires before mouseUp.
        if (current_->back() != last) current_->push_back(last);
        ink.AddStroke(std::move(*current_));
        current_.reset();
        if (events_.stroke) events_.stroke();
    }
    if (events_.mouseUp) events_.mouseUp(button, x, y);
}

void InkSurface::DoubleClick() {
    if (enabled && events_.dblClick) events_.dblClick();
}

void InkSurface::MouseEnter() {
    if (enabled && events_.mouseEnter) events_.mouseEnter();
}

void InkSurface::MouseLeave() {
    if (!enabled) return;
    // A stroke still open when the mouse leaves is dropped without reaching the ink and without a
    // stroke event.
    current_.reset();
    if (events_.mouseLeave) events_.mouseLeave();
}

void InkSurface::Resized() {
    if (events_.resize) events_.resize();
}

// Because it goes through the mouse handlers, a disabled or non-collecting surface adds nothing,
// yet mouseDown and mouseUp still fire on an enabled one; a single point yields a one-point
// stroke.
void InkSurface::DrawStroke(const std::vector<std::pair<int, int>>& points) {
    if (points.empty()) return;
    MouseDown(1, points.front().first, points.front().second);
    for (size_t i = 1; i < points.size(); ++i) MouseMove(points[i].first, points[i].second);
    MouseUp(1, points.back().first, points.back().second);
}

}  // namespace plenvo
