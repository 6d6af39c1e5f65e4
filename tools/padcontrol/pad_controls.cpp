/*
 * Builds the signature pad and capture controls on RecordingControl, which registers each method
 * and property in the dispatch table and records every call, get and put. PadControl keeps strokes
 * in pad units, stored property values, hot spots and the last touch. Its signature text opens as
 * hex or, with an encryption mode set, sealed under the key, so the mode must be put before the
 * text. A script from LoadPadScript answers queries and schedules timed events on the container
 * loop; without a script the pad gets its window and a notify timer. CaptureControl answers from
 * the script or asks a person through a CaptureView.
 */
#include "tools/padcontrol/pad_controls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/com/container_loop.h"
#include "platform/helpers/files.h"
#include "platform/helpers/paths.h"

namespace padcontrol {

using orvo::com::DispId;
using orvo::com::Invocation;
using orvo::com::VarType;
using orvo::com::Variant;

namespace pad = orvo::pad;

namespace {

// Describes the call's arguments for the log. A by-reference string is shown only by its size, so
// its content is not written out.
std::string Args(const Invocation& call) {
    std::string text;
    for (size_t i = 0; i < call.ArgCount(); ++i) {
        const std::string* ref = call.RefString(i);
        text += " " + (ref ? std::string("BSTR* (") + std::to_string(ref->size()) + " bytes)"
                           : orvo::com::DescribeVariant(call.Arg(i)));
    }
    return text;
}

// Picture files hold a signature: readable by their owner only.
bool WritePrivateFile(const std::string& path, const std::string& bytes) {
    // The 0600 given to open applies only when the file is created; fchmod also narrows a file
    // that already existed. Returns false when writing or closing fails.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = orvo::files::WriteAll(fd, bytes);
    ::fchmod(fd, 0600);
    return ::close(fd) == 0 && written;
}

}  // namespace

std::string RecordingControl::NameOf(DispId id) const {
    // Returns an empty name when the id has no entry in this control's name table.
    const char* name = orvo::pad::NameOf(names_, id);
    return name ? name : "";
}

// Parameters get placeholder names a0, a1 and so on; byRef marks only the BStr parameters as
// passed by reference.
void RecordingControl::Method(DispId id, std::vector<VarType> params, VarType result, Body body, bool byRef) {
    orvo::com::MemberInfo info;
    info.id = id;
    info.name = NameOf(id);
    info.kind = orvo::com::MemberKind::Method;
    info.type = result;
    for (size_t i = 0; i < params.size(); ++i) {
        orvo::com::ParamInfo param;
        param.name = "a" + std::to_string(i);
        param.type = params[i];
        param.byRef = byRef && params[i] == VarType::BStr;
        info.params.push_back(param);
    }
    table().AddMethod(info, [this, id, body](Invocation& call) {
        // Arguments are described before body runs, so a by-reference string is logged as it came
        // in, before the body fills it. Every call reports kOk.
        const std::string args = Args(call);
        const Variant answer = body(call);
        Record(recordName_ + " call " + std::to_string(id) + args + " -> " + orvo::com::DescribeVariant(answer));
        call.SetResult(answer);
        return orvo::com::kOk;
    });
}

// Puts are recorded before onPut runs. With secret set, a get logs only "secret" and a put logs
// the string's length, reading Arg(0) as a string to count it.
void RecordingControl::Property(DispId id, VarType type, std::function<Variant()> onGet,
                                std::function<void(const Variant&)> onPut, bool secret) {
    orvo::com::MemberInfo info;
    info.id = id;
    info.name = NameOf(id);
    info.kind = orvo::com::MemberKind::Property;
    info.type = type;
    table().AddProperty(
        info,
        [this, id, onGet, secret](Invocation& call) {
            const Variant value = onGet();
            Record(recordName_ + " get " + std::to_string(id) + " -> " +
                   (secret ? "secret" : orvo::com::DescribeVariant(value)));
            call.SetResult(value);
            return orvo::com::kOk;
        },
        [this, id, onPut, secret](Invocation& call) {
            Record(recordName_ + " put " + std::to_string(id) + " " +
                   (secret ? "secret of " + std::to_string(call.Arg(0).bstr().size()) + " characters"
                           : orvo::com::DescribeVariant(call.Arg(0))));
            onPut(call.Arg(0));
            return orvo::com::kOk;
        });
}

// Storage for properties with no behaviour of their own. A put keeps the Variant as given,
// unconverted, so readers such as Short convert on use. A get of an id never put returns an empty
// Variant changed to the declared type.
void RecordingControl::StoredProperty(DispId id, VarType type) {
    Property(
        id, type,
        [this, id, type] {
            auto found = stored_.find(id);
            if (found != stored_.end()) return found->second;
            Variant empty;
            orvo::com::ChangeType(Variant(), type, &empty);
            return empty;
        },
        [this, id](const Variant& value) { stored_[id] = value; });
}

// ---- the pad ----

PadControl::PadControl(PadSurfaceFactory makeSurface) : RecordingControl("pad", pad::kPadMembers) {
    script_ = LoadPadScript();
    // atoi turns a missing or non-numeric entry into zero refusals.
    refusalsLeft_ = std::atoi(script_.Get("refuse-capture").value_or("0").c_str());
    Record("pad created");
    std::vector<orvo::com::MemberInfo> events;
    for (const pad::MemberName& event : pad::kPadEvents) {
        events.push_back(orvo::com::Method(event.id, event.name, {}, VarType::Empty));
    }
    Events().SetEvents(events);
    StoredProperty(pad::kImageWidth, VarType::I4);
    StoredProperty(pad::kImageHeight, VarType::I4);
    StoredProperty(pad::kImagePenWidth, VarType::I2);
    StoredProperty(pad::kSigCompressionMode, VarType::I2);
    StoredProperty(pad::kDisplayMode, VarType::I2);
    Property(
        pad::kEncryptionMode, VarType::I2, [this] { return Variant::I2(encryptionMode_); },
        [this](const Variant& value) { encryptionMode_ = value.i2(); });
    Property(
        pad::kTabletState, VarType::I2, [this] { return Variant::I2(tabletState_); },
        [this](const Variant& value) { PutTabletState(value.i2()); });
    StoredProperty(pad::kImageRotation, VarType::I2);
    StoredProperty(pad::kJustifyX, VarType::I2);
    StoredProperty(pad::kJustifyY, VarType::I2);
    StoredProperty(pad::kJustifyMode, VarType::I2);
    StoredProperty(pad::kImageFormat, VarType::I2);
    Property(
        pad::kSignatureText, VarType::BStr, [this] { return Variant::BStr(GetSignature()); },
        [this](const Variant& value) { PutSignature(value.bstr()); });
    StoredProperty(pad::kDisplayTarget, VarType::I2);
    StoredProperty(pad::kTabletComTest, VarType::Bool);
    StoredProperty(pad::kPadSetting, VarType::Bool);
    StoredProperty(pad::kImageSetting, VarType::Bool);
    Property(
        pad::kKey, VarType::BStr, [this] { return Variant::BStr(key_); },
        [this](const Variant& value) { PutKey(value.bstr()); }, true);
    StoredProperty(pad::kDisplayWindow, VarType::I2);
    // Clearing also drops any unopened text and marks the signature opened, so GetSignature then
    // encodes the empty stroke list instead of echoing an earlier text.
    Method(pad::kClearTablet, {}, VarType::Empty, [this](Invocation&) {
        strokes_.clear();
        hotSpots_.clear();
        lastTouch_.reset();
        lcdBackground_ = false;
        if (surface_) surface_->Refresh();
        unopened_.clear();
        opened_ = true;
        return Variant();
    });
    Method(pad::kKeyCheck, {}, VarType::I2, [this](Invocation&) { return Variant::I2(opened_ ? 1 : 0); });
    Method(pad::kWriteImageFile, {VarType::BStr}, VarType::Empty, [this](Invocation& call) {
        // The file is a BMP drawn in the current layout at the mapped path; a failed write is not
        // reported to the caller.
        WritePrivateFile(orvo::paths::MapWindowsPath(call.Arg(0).bstr()), Bmp(Draw(strokes_, CurrentLayout())));
        return Variant();
    });
    Method(pad::kPadText, {}, VarType::BStr,
           [this](Invocation&) { return Variant::BStr(script_.Get("pad-text").value_or("")); });
    Method(
        pad::kGetImage, {VarType::BStr}, VarType::Empty,
        [this](Invocation& call) {
            // The image reaches the caller only through the by-reference argument. Format 2, which
            // is also the default when the format was never put, gives PGM; any other format gives
            // BMP. An unopened signature draws blank.
            const Raster raster = Draw(opened_ ? strokes_ : Strokes{}, CurrentLayout());
            if (std::string* target = call.RefString(0)) *target = Short(pad::kImageFormat, 2) == 2 ? Pgm(raster) : Bmp(raster);
            return Variant();
        },
        true);
    Method(pad::kSetSigWindow, {VarType::I2, VarType::I2, VarType::I2, VarType::I2, VarType::I2}, VarType::Empty,
           [this](Invocation& call) {
               // The first argument is not used. A window with zero or negative size is ignored,
               // and the previous one is kept.
               const SigWindow window{call.Arg(1).i2(), call.Arg(2).i2(), call.Arg(3).i2(), call.Arg(4).i2()};
               if (window.width > 0 && window.height > 0) sigWindow_ = window;
               if (surface_) surface_->Refresh();
               return Variant();
           });
    Method(pad::kLCDSetWindow, {VarType::I2, VarType::I2, VarType::I2, VarType::I2}, VarType::Empty,
           [](Invocation&) { return Variant(); });
    Method(pad::kLcdBitmap,
           {VarType::I2, VarType::I2, VarType::I2, VarType::I2, VarType::I2, VarType::I2, VarType::I4},
           VarType::Empty, [this](Invocation& call) {
               // The background counts as shown only when the seventh argument is the background
               // handle; any other bitmap turns it off.
               lcdBackground_ = call.Arg(6).i4() == kLcdBackgroundHandle;
               if (surface_) surface_->Refresh();
               return Variant();
           });
    Method(pad::kLcdRefresh, {VarType::I2, VarType::I2, VarType::I2, VarType::I2, VarType::I2}, VarType::Empty,
           [](Invocation&) { return Variant(); });
    Method(pad::kKeyPadAddHotSpot,
           {VarType::I2, VarType::I2, VarType::I2, VarType::I2, VarType::I2, VarType::I2}, VarType::Empty,
           [this](Invocation& call) {
               // The second argument is not used, and adding a spot for a key that already has one
               // replaces it.
               hotSpots_[call.Arg(0).i2()] = {call.Arg(2).i2(), call.Arg(3).i2(), call.Arg(4).i2(), call.Arg(5).i2()};
               if (surface_) surface_->Refresh();
               return Variant();
           });
    // Above 0 when the last touch lies on the key's hot spot.
    Method(pad::kHotSpotTest, {VarType::I2}, VarType::I2, [this](Invocation& call) {
        auto spot = hotSpots_.find(call.Arg(0).i2());
        if (spot == hotSpots_.end() || !lastTouch_) return Variant::I2(0);
        const HotSpot& h = spot->second;
        // The spot is half-open: x = 10 with width 20 covers 10 through 29, so a touch at x = 30
        // is outside.
        const bool inside = lastTouch_->x >= h.x && lastTouch_->x < h.x + h.width && lastTouch_->y >= h.y &&
                            lastTouch_->y < h.y + h.height;
        return Variant::I2(inside ? 1 : 0);
    });
    Method(pad::kCapture, {VarType::I2}, VarType::Empty, [](Invocation&) { return Variant(); });
    // Reads 11 when a script exists without a "model" entry and 8 without a script; puts are
    // ignored.
    Property(
        pad::kModelNumber, VarType::I4,
        [this] {
            // The window a person signs in is the 4x3 pad's LCD; scripts name their model.
            return Variant::I4(std::atoi(script_.Get("model").value_or(script_.present ? "11" : "8").c_str()));
        },
        [](const Variant&) {});
    Method(pad::kPenWidthFactor, {VarType::R8, VarType::R8, VarType::R8}, VarType::Empty,
           [](Invocation&) { return Variant(); });
    Method(pad::kReset, {}, VarType::Empty, [](Invocation&) { return Variant(); });
    Method(pad::kSetLogging, {VarType::I2}, VarType::Empty, [](Invocation&) { return Variant(); });
    StoredProperty(pad::kSetEventEnableMask, VarType::I2);
    Method(pad::kPenWidthSize, {VarType::I2, VarType::I4, VarType::I4}, VarType::Empty,
           [](Invocation&) { return Variant(); });
    // Connected unless the script says "connected = 0"; puts are ignored.
    Property(
        pad::kTabletConnectQuery, VarType::Bool,
        [this] { return Variant::Bool(script_.Get("connected").value_or("1") != "0"); }, [](const Variant&) {});
    Method(pad::kSetPadOption, {VarType::I2}, VarType::Empty, [](Invocation&) { return Variant(); });
    ScheduleScriptedEvents();
    // Only an unscripted pad gets the window and a notification every 500 ms; a scripted pad
    // notifies only as its script schedules.
    if (!script_.present) {
        if (makeSurface) surface_ = makeSurface(this);
        timers_.push_back(orvo::com::ContainerLoop().SetTimer(500, [this] { Notify(); }));
    }
}

// Timer callbacks capture this, so every pending timer is killed first. The window, made with a
// pointer to this control, is released while the rest of the control still exists.
PadControl::~PadControl() {
    for (uint32_t timer : timers_) orvo::com::ContainerLoop().KillTimer(timer);
    surface_.reset();
}

void PadControl::OnDraw(orvo::com::Canvas& canvas, const orvo::com::Rect& bounds) {
    canvas.FillRect(bounds, "white");
    // Width and height are kept at least 1, so width - 1 and height - 1 below never go negative.
    const int width = std::max(1, bounds.Width());
    const int height = std::max(1, bounds.Height());
    // While capturing, a dotted grey baseline at three quarters of the height, with an X at its
    // left end, shows where to sign.
    if (Capturing()) {
        const int line = bounds.top + height * 3 / 4;
        canvas.SetPen(orvo::com::Rgb(128, 128, 128), 1, orvo::com::PenStyle::Dot);
        canvas.Line({bounds.left + 4, line}, {bounds.right - 4, line});
        canvas.SetTextColour(orvo::com::Rgb(128, 128, 128));
        canvas.Text({bounds.left + 4, line - canvas.TextExtent("X").y}, "X");
    }
    canvas.SetPen(orvo::com::Rgb(0, 0, 0), 2);
    for (const Stroke& stroke : strokes_) {
        std::vector<orvo::com::Point> points;
        for (const Point& point : stroke) {
            // Maps pad units end to end: x = 0 lands on the left edge and x = kPadWidth - 1 on the
            // right.
            points.push_back({bounds.left + point.x * (width - 1) / (kPadWidth - 1),
                              bounds.top + point.y * (height - 1) / (kPadHeight - 1)});
        }
        // A single point is drawn as a one-pixel line, since a polyline needs at least two points.
        if (points.size() == 1) canvas.Line(points[0], {points[0].x + 1, points[0].y});
        else if (points.size() > 1) canvas.Polyline(points);
    }
}

// Converts LCD coordinates to pad units through the current signature window, then adds the stroke
// like any other.
void PadControl::AddLcdStroke(const Stroke& stroke) {
    Stroke pad;
    for (const Point& point : stroke) pad.push_back(LcdToPad(sigWindow_, point));
    AddStroke(pad);
}

// Maps the stored strokes back to LCD coordinates through the same window; empty strokes stay in
// place as empty.
Strokes PadControl::LcdInk() const {
    Strokes lcd;
    for (const Stroke& stroke : strokes_) {
        lcd.emplace_back();
        for (const Point& point : stroke) lcd.back().push_back(PadToLcd(sigWindow_, point));
    }
    return lcd;
}

// Attached when the connection query finds it, or when the script lets the
// com test reach it ("comtest = 1").
bool PadControl::Present() const {
    // A missing "connected" entry, or any value but "0", means present. Otherwise the com test
    // property must have been put true and the script must say "comtest = 1".
    if (script_.Get("connected").value_or("1") != "0") return true;
    return stored_.count(pad::kTabletComTest) && stored_.at(pad::kTabletComTest).IsTrue() && script_.Get("comtest").value_or("0") == "1";
}

// Capture starts only on a present pad, after the refusals the script asks for.
void PadControl::PutTabletState(int16_t state) {
    if (state != 1) {
        tabletState_ = state;
        if (surface_) surface_->Refresh();
        return;
    }
    // Each request to start capture first uses up a scripted refusal and leaves the state
    // unchanged. With "refuse-capture = 2", the first two puts of 1 are recorded and ignored, and
    // the third can start capture. An absent pad then keeps its previous state.
    if (refusalsLeft_ > 0) {
        --refusalsLeft_;
        Record("pad refused capture");
        return;
    }
    if (Present()) tabletState_ = 1;
    if (surface_) surface_->Refresh();
}

// The touch is kept for HotSpotTest until the next stroke clears it.
void PadControl::Touch(int x, int y) {
    lastTouch_ = Point{x, y};
    FireEvent(pad::kEventPenDown, {});
    if (surface_) surface_->Refresh();
}

void PadControl::AddStroke(const Stroke& stroke) {
    lastTouch_.reset();
    // Strokes are kept only while capturing, but the pen-down event fires either way.
    if (Capturing() && !stroke.empty()) strokes_.push_back(stroke);
    FireEvent(pad::kEventPenDown, {});
    if (surface_) surface_->Refresh();
}

void PadControl::Notify() { FireEvent(pad::kEventPadNotify, {}); }

// "events = T what; T what; ..." at T ms after the pad was made, on the
// container's clock; "notify-every = N" raises the first event every N ms.
void PadControl::ScheduleScriptedEvents() {
    orvo::com::EventLoop& loop = orvo::com::ContainerLoop();
    // "notify-every" with a positive count sets a timer that fires until the destructor kills it;
    // zero, a negative number or a non-number sets none.
    if (auto every = script_.Get("notify-every"); every && std::atoi(every->c_str()) > 0) {
        timers_.push_back(loop.SetTimer(std::atoi(every->c_str()), [this] { Notify(); }));
    }
    std::stringstream events(script_.Get("events").value_or(""));
    // "events = 500 notify; 1200 pen 10,20" notifies at 500 ms and touches (10, 20) at 1200 ms.
    // Items without a leading number, or with a time below 1, are skipped.
    for (std::string item; std::getline(events, item, ';');) {
        std::istringstream fields(item);
        int at = 0;
        if (!(fields >> at) || at < 1) continue;
        std::string what;
        std::getline(fields >> std::ws, what);
        // The id is known only once SetTimer returns, so the callback reads it through a shared
        // pointer that is filled in afterwards.
        auto id = std::make_shared<uint32_t>(0);
        *id = loop.SetTimer(at, [this, id, what] {
            // Each scheduled event runs once: its timer kills itself and leaves timers_, so the
            // destructor does not kill it again.
            orvo::com::ContainerLoop().KillTimer(*id);
            timers_.erase(std::remove(timers_.begin(), timers_.end(), *id), timers_.end());
            RunScriptedEvent(what);
        });
        timers_.push_back(*id);
    }
}

// "notify", "pen X,Y" (a touch on the LCD), "stroke X,Y X,Y ..." (pad units).
void PadControl::RunScriptedEvent(const std::string& event) {
    Record("pad event " + event);
    if (event == "notify") {
        Notify();
    } else if (event.rfind("pen ", 0) == 0) {
        int x = 0, y = 0;
        // A pen event needs both numbers; otherwise it is only recorded.
        if (std::sscanf(event.c_str() + 4, "%d,%d", &x, &y) == 2) Touch(x, y);
    } else if (event.rfind("stroke ", 0) == 0) {
        // Only the first stroke of the list is added, and an unparsable or empty list adds
        // nothing. Any other event text is only recorded.
        if (auto strokes = ParseStrokeList(event.substr(7)); strokes && !strokes->empty()) AddStroke(strokes->front());
    }
}

const std::string& PadControl::ClassId() const {
    static const std::string id = pad::kPadClassId;
    return id;
}

// Returns the stored value converted to a short, or fallback when the id was never put or will not
// convert.
int16_t PadControl::Short(DispId id, int16_t fallback) const {
    auto found = stored_.find(id);
    if (found == stored_.end()) return fallback;
    Variant value;
    return orvo::com::ChangeType(found->second, VarType::I2, &value) == orvo::com::kOk ? value.i2() : fallback;
}

// Builds the drawing layout from stored properties, each with a default when unset or
// unconvertible. Size defaults to 400 by 120 pixels, clamped to 1..8000; pen width is clamped to
// 1..64; justify offsets are kept at 0 or above. Mode and rotation pass through as stored.
Layout PadControl::CurrentLayout() const {
    Layout layout;
    auto longValue = [&](DispId id, int fallback) {
        auto found = stored_.find(id);
        Variant value;
        if (found == stored_.end() || orvo::com::ChangeType(found->second, VarType::I4, &value) != orvo::com::kOk) {
            return fallback;
        }
        return static_cast<int>(value.i4());
    };
    layout.width = std::clamp(longValue(pad::kImageWidth, 400), 1, 8000);
    layout.height = std::clamp(longValue(pad::kImageHeight, 120), 1, 8000);
    layout.penWidth = std::clamp<int>(Short(pad::kImagePenWidth, 1), 1, 64);
    layout.justifyMode = Short(pad::kJustifyMode, 0);
    layout.justifyX = std::max<int>(Short(pad::kJustifyX, 0), 0);
    layout.justifyY = std::max<int>(Short(pad::kJustifyY, 0), 0);
    layout.rotation = Short(pad::kImageRotation, 0);
    return layout;
}

void PadControl::PutSignature(const std::string& text) {
    std::optional<Strokes> strokes;
    // Mode 0 reads the text as the hex of the stroke bytes. Any other mode opens it as sealed
    // under the current key.
    if (encryptionMode_ == 0) {
        const auto bytes = Unhex(text);
        if (bytes) strokes = ParseStrokeBytes(*bytes);
    } else {
        strokes = OpenSealed(text, key_);
    }
    // A text that does not open leaves no strokes and is kept as given, so reading the signature
    // back returns it unchanged and PutKey can retry it.
    opened_ = strokes.has_value();
    strokes_ = strokes.value_or(Strokes{});
    unopened_ = opened_ ? std::string() : text;
}

// Only an unopened sealed text is retried. An opened signature keeps its strokes and is sealed
// under the new key when read.
void PadControl::PutKey(const std::string& key) {
    key_ = key;
    // A text that did not open under the old key may open under this one.
    if (!opened_ && encryptionMode_ != 0) {
        if (auto strokes = OpenSealed(unopened_, key_)) {
            strokes_ = *strokes;
            opened_ = true;
            unopened_.clear();
        }
    }
}

// An opened signature is encoded again from its strokes in the current mode and key, so changing
// either after a put changes the text read back.
std::string PadControl::GetSignature() const {
    if (!opened_) return unopened_;
    return encryptionMode_ == 0 ? ClearText(strokes_) : SealedText(strokes_, key_);
}

// ---- the capture control ----

CaptureControl::CaptureControl(CaptureViewFactory makeView)
    : RecordingControl("capture", pad::capture::kMembers), makeView_(std::move(makeView)) {
    script_ = LoadPadScript();
    Record("capture created");
    Method(pad::capture::kSetFieldName, {VarType::BStr}, VarType::Empty, [this](Invocation& call) {
        fieldName_ = call.Arg(0).bstr();
        return Variant();
    });
    Method(pad::capture::kRunCapture, {}, VarType::Bool, [this](Invocation&) {
        // Without a script, a person signs. With one, the "capture" entry decides, and a missing
        // entry counts as accept.
        if (!script_.present) return Variant::Bool(CaptureByPerson());
        return Variant::Bool(script_.Get("capture").value_or("accept") == "accept");
    });
    Method(pad::capture::kSignature, {}, VarType::BStr, [this](Invocation&) {
        // A person's capture comes first, converted from window pixels to pad units. Otherwise a
        // literal "signature" entry is returned as is, else the "strokes" list encoded as clear
        // text, which is empty when missing or unparsable.
        if (captured_) return Variant::BStr(ClearText(ToPadUnits(captured_->strokes, captured_->areaWidth,
                                                                 captured_->areaHeight)));
        if (auto literal = script_.Get("signature")) return Variant::BStr(*literal);
        const auto strokes = ParseStrokeList(script_.Get("strokes").value_or(""));
        return Variant::BStr(ClearText(strokes.value_or(Strokes{})));
    });
    Method(pad::capture::kReason, {}, VarType::BStr, [this](Invocation&) {
        if (captured_) return Variant::BStr(captured_->reason);
        return Variant::BStr(script_.Get("reason").value_or(""));
    });
    // The window asks for no further text.
    Method(pad::capture::kFurtherText, {}, VarType::BStr, [this](Invocation&) {
        if (captured_) return Variant::BStr("");
        return Variant::BStr(script_.Get("text").value_or(""));
    });
}

bool CaptureControl::CaptureByPerson() {
    // Earlier answers are dropped first, so after a cancel the other methods fall back to the
    // script's entries.
    captured_.reset();
    // With no factory, or a factory that yields nothing, there is no capture: the failure is
    // recorded and RunCapture returns false.
    std::unique_ptr<CaptureView> view = makeView_ ? makeView_() : nullptr;
    if (!view) {
        Record("capture window unavailable");
        return false;
    }
    captured_ = view->Capture(fieldName_);
    return captured_.has_value();
}

const std::string& CaptureControl::ClassId() const {
    static const std::string id = pad::kCaptureClassId;
    return id;
}

}  // namespace padcontrol
