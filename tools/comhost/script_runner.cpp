/*
 * Runs a container script one line at a time against at most one created object, printing one line
 * per command and one per event that object fires. Run pulls lines through NextLine and hands each
 * to RunLine, which creates a recording placement if none was set, dispatches through RunCommand,
 * then lets the placement settle. RunCommand splits the line with Tokenize and tries command
 * groups in order: those needing no object, the placement commands in RunPlacementCommand, those
 * needing an object, and those needing a control. A property frame opened by a verb re-enters
 * through RunWhileFrameOpen, which shares the line counter and failure flag with Run.
 */
#include "tools/comhost/script_runner.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <ostream>

#include "platform/helpers/environment.h"
#include "platform/com/class_registration.h"
#include "platform/com/local_server.h"
#include "platform/com/object_safety.h"
#include "platform/com/type_library.h"
#include "platform/com/object_loader.h"
#include "platform/winapi/prompts.h"
#include "platform/helpers/files.h"
#include "platform/helpers/paths.h"
#include "platform/winapi/registry.h"

namespace comhost {

namespace com = orvo::com;

namespace {

// Splits on spaces, tabs and carriage returns, but not inside double quotes. Quotes and
// backslashes stay in the token for Unquote to handle later. An unclosed quote clears *ok, and the
// partial token is still returned.
std::vector<std::string> Tokenize(const std::string& line, bool* ok) {
    std::vector<std::string> tokens;
    size_t i = 0;
    *ok = true;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        std::string token;
        bool quoted = false;
        while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t' && line[i] != '\r'))) {
            // Inside a quote, a backslash is copied together with the character after it, so an
            // escaped quote does not end the text: "a\"b" stays one token.
            if (line[i] == '\\' && quoted && i + 1 < line.size()) {
                token += line[i++];
            } else if (line[i] == '"') {
                quoted = !quoted;
            }
            token += line[i++];
        }
        if (quoted) *ok = false;
        tokens.push_back(token);
    }
    return tokens;
}

// Accepts only a token that starts and ends with a quote. The inside is unescaped by the library,
// so a bad escape makes this false as well.
bool Unquote(const std::string& token, std::string* text) {
    if (token.size() < 2 || token.front() != '"' || token.back() != '"') return false;
    return com::UnescapeText(token.substr(1, token.size() - 2), text);
}

std::string ResultText(com::HResult hr) { return com::FormatResult(hr); }

// Whether a created object may be scripted by an untrusted caller: it says
// so itself when it answers for its safety (and accepts being made safe for
// callers), otherwise its class is registered as safely scriptable.
// ORVO_COMHOST_TRUST=1 scripts every object, as a trusted container does.
bool ScriptingAllowed(const std::string& id, com::DispatchObject* object) {
    if (orvo::env::Value("ORVO_COMHOST_TRUST") == "1") return true;
    if (com::ObjectSafety* safety = object ? object->Safety() : nullptr) {
        return safety->SetInterfaceSafetyOptions(com::kIidDispatch, com::kSafeForUntrustedCaller,
                                                 com::kSafeForUntrustedCaller) == com::kOk;
    }
    std::string clsid = id;
    if (!com::IsGuidText(clsid) && com::ClassIdFromProgId(id, &clsid) != com::kOk) return false;
    return orvo::reg::KeyExists(orvo::reg::Hive::ClassesRoot, "CLSID\\" + com::CanonicalGuid(clsid) +
                                                                   "\\Implemented Categories\\" + com::kCategorySafelyScriptable);
}

// Skips `words` words and the blanks after them, and returns the rest of the line untouched,
// keeping inner spacing. Example: Rest("echo  a  b", 1) gives "a  b". Only spaces and tabs count
// as blanks here.
std::string Rest(const std::string& line, size_t words) {
    size_t i = 0;
    for (size_t w = 0; w < words; ++w) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    }
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    return line.substr(i);
}

}  // namespace

// Forwards the control's events to the runner's output as "event NAME ARGS...". An event with no
// name prints by id, for example "event #5".
class ScriptRunner::Sink : public com::EventSink {
public:
    explicit Sink(ScriptRunner* runner) : runner_(runner) {}
    // After Detach, events the control still delivers are dropped, so a sink kept alive by the
    // control never reaches a runner that has released it.
    void Detach() { runner_ = nullptr; }
    void OnEvent(com::DispId id, const std::string& name, std::vector<com::Variant>& args) override {
        if (!runner_ || runner_->quiet_.count(name)) return;
        std::string line = "event " + (name.empty() ? "#" + std::to_string(id) : name);
        for (const com::Variant& arg : args) line += " " + com::DescribeVariant(arg);
        runner_->Print(line);
    }

private:
    // Not owned; cleared by Detach.
    ScriptRunner* runner_;
};

ScriptRunner::ScriptRunner(std::ostream& out) : out_(out) {}

namespace {

// One entry of the table that maps a key name to a key code and the character it types. Keys that
// type nothing have character 0.
struct NamedKey {
    const char* name;
    int code;
    uint32_t character;
};

constexpr NamedKey kNamedKeys[] = {
    {"Return", com::kKeyReturn, '\r'}, {"Escape", com::kKeyEscape, 27}, {"Tab", com::kKeyTab, '\t'},
    {"Back", com::kKeyBack, 8},         {"Space", com::kKeySpace, ' '},  {"Delete", com::kKeyDelete, 0},
    {"Insert", com::kKeyInsert, 0},     {"Home", com::kKeyHome, 0},      {"End", com::kKeyEnd, 0},
    {"PageUp", com::kKeyPageUp, 0},     {"PageDown", com::kKeyPageDown, 0}, {"Left", com::kKeyLeft, 0},
    {"Right", com::kKeyRight, 0},       {"Up", com::kKeyUp, 0},          {"Down", com::kKeyDown, 0},
};

// The key code and character of a key name or a printable character.
bool KeyFor(const std::string& name, int* code, uint32_t* character) {
    for (const NamedKey& key : kNamedKeys) {
        if (name == key.name) {
            *code = key.code;
            *character = key.character;
            return true;
        }
    }
    // "F1" to "F12" map onto consecutive codes from kKeyF1, so "F10" gives kKeyF1 + 9. A lone "F"
    // fails this size test and falls through to the printable-character case.
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F' && std::isdigit(static_cast<unsigned char>(name[1]))) {
        int n = std::atoi(name.c_str() + 1);
        if (n < 1 || n > 12) return false;
        *code = com::kKeyF1 + n - 1;
        *character = 0;
        return true;
    }
    // Only one printable ASCII character is accepted here. A letter or digit uses its uppercase
    // form as the code, so "a" gives code 'A' and character 'a'.
    if (name.size() != 1 || name[0] < 0x20 || name[0] > 0x7E) return false;
    const char c = name[0];
    *character = static_cast<unsigned char>(c);
    if (std::isalnum(static_cast<unsigned char>(c))) {
        *code = std::toupper(static_cast<unsigned char>(c));
    } else if (c == ' ') {
        *code = com::kKeySpace;
    } else {
        *code = 0;  // punctuation: a character only
    }
    return true;
}

struct NamedAmbient {
    const char* name;
    com::DispId id;
};

// Script names accepted by "ambient", each mapped to the dispatch id set on the site.
constexpr NamedAmbient kAmbients[] = {
    {"usermode", com::kAmbientUserMode},   {"uidead", com::kAmbientUIDead},
    {"backcolor", com::kAmbientBackColor}, {"forecolor", com::kAmbientForeColor},
    {"displayname", com::kAmbientDisplayName}, {"localeid", com::kAmbientLocaleId},
};

}  // namespace

// Returns false only when the command is not a placement command. Otherwise it returns true, and
// *result is false when the line was misused. The `*result = error(...), true` form prints the
// error, stores false and returns true in one expression.
bool ScriptRunner::RunPlacementCommand(const std::vector<std::string>& t,
                                       const std::function<bool(const std::string&)>& error, bool* result) {
    const std::string& command = t[0];
    *result = true;
    if (command == "place") {
        if (t.size() != 5) return *result = error("usage: place X Y WIDTH HEIGHT"), true;
        const int x = std::atoi(t[1].c_str());
        const int y = std::atoi(t[2].c_str());
        const int w = std::atoi(t[3].c_str());
        const int h = std::atoi(t[4].c_str());
        if (w <= 0 || h <= 0) return *result = error("usage: place X Y WIDTH HEIGHT"), true;
        // WIDTH and HEIGHT become the right and bottom edges: "place 5 5 100 50" gives Rect{5, 5,
        // 105, 55}. The bounds are kept even with no site, so the next created control is placed
        // with them.
        bounds_ = com::Rect{x, y, x + w, y + h};
        if (com::SiteBase* site = placement_->Site()) site->SetBounds(bounds_);
        Print("place " + t[1] + " " + t[2] + " " + t[3] + " " + t[4]);
        return true;
    }
    if (command == "press") {
        if (t.size() != 2) return *result = error("usage: press OK|Cancel|Apply"), true;
        std::string why;
        if (placement_->Press(t[1], &why)) {
            Print("press " + t[1]);
        } else {
            Print("press " + t[1] + " failed: " + why);
        }
        return true;
    }
    if (command == "menu") {
        if (t.size() < 2) return *result = error("usage: menu PATH|COMMAND"), true;
        std::string choice = t[1];
        // t[1] is never empty, because Tokenize only produces non-empty tokens.
        if (choice.front() == '"') {
            // A path with spaces may be written as a text.
            if (t.size() != 2 || !Unquote(t[1], &choice)) return *result = error("usage: menu PATH|COMMAND"), true;
        } else {
            // Unquoted words are joined with single spaces, so "menu Colour/Dark  red" queues
            // "Colour/Dark red".
            for (size_t i = 2; i < t.size(); ++i) choice += " " + t[i];
        }
        placement_->QueueMenuChoice(choice);
        return true;
    }
    if (command != "click" && command != "drag" && command != "key" && command != "type" && command != "ambient" &&
        command != "extender" && command != "screenshot" && command != "live" && command != "move" &&
        command != "leave") {
        return false;
    }
    // The commands from here on act on a placed control. place, press and menu above work without
    // one.
    com::SiteBase* site = placement_->Site();
    if (!site) return *result = error("no placed control"), true;
    if (command == "click") {
        if (t.size() < 3) return *result = error("usage: click X Y [right|middle] [double]"), true;
        int button = com::kButtonLeft;
        bool twice = false;
        // The optional words may come in any order and may repeat. The last button named wins.
        for (size_t i = 3; i < t.size(); ++i) {
            if (t[i] == "right") button = com::kButtonRight;
            else if (t[i] == "middle") button = com::kButtonMiddle;
            else if (t[i] == "double") twice = true;
            else return *result = error("usage: click X Y [right|middle] [double]"), true;
        }
        Print("click " + t[1] + " " + t[2]);
        placement_->Click(com::Point{std::atoi(t[1].c_str()), std::atoi(t[2].c_str())}, button, twice);
        return true;
    }
    if (command == "drag") {
        std::vector<com::Point> points;
        int button = com::kButtonLeft;
        for (size_t i = 1; i < t.size(); ++i) {
            int x = 0, y = 0;
            char end = 0;
            // "right" counts only as the final token. sscanf returns 2 only when nothing follows
            // "X,Y"; a trailing character makes it 3, and the token is refused.
            if (t[i] == "right" && i + 1 == t.size()) button = com::kButtonRight;
            else if (std::sscanf(t[i].c_str(), "%d,%d%c", &x, &y, &end) == 2) points.push_back({x, y});
            else return *result = error("usage: drag X,Y X,Y ... [right]"), true;
        }
        if (points.size() < 2) return *result = error("usage: drag X,Y X,Y ... [right]"), true;
        std::string shown = "drag";
        for (size_t i = 1; i < t.size(); ++i) shown += " " + t[i];
        Print(shown);
        placement_->Drag(points, button);
        return true;
    }
    if (command == "move") {
        if (t.size() != 3) return *result = error("usage: move X Y"), true;
        Print("move " + t[1] + " " + t[2]);
        placement_->Move(com::Point{std::atoi(t[1].c_str()), std::atoi(t[2].c_str())});
        return true;
    }
    if (command == "leave") {
        if (t.size() != 1) return *result = error("usage: leave"), true;
        Print("leave");
        if (!placement_->Leave()) return *result = error("leave: no room beside the control"), true;
        return true;
    }
    if (command == "live") {
        std::string why;
        Print("live");
        if (!placement_->Live(&why)) return *result = error("live: " + why), true;
        Print("live ended");
        return true;
    }
    if (command == "key") {
        int code = 0;
        uint32_t character = 0;
        if (t.size() < 2 || !KeyFor(t[1], &code, &character)) return *result = error("usage: key NAME [shift] [ctrl] [alt]"), true;
        int shift = 0;
        for (size_t i = 2; i < t.size(); ++i) {
            if (t[i] == "shift") shift |= com::kShiftKey;
            else if (t[i] == "ctrl") shift |= com::kCtrlKey;
            else if (t[i] == "alt") shift |= com::kAltKey;
            else return *result = error("usage: key NAME [shift] [ctrl] [alt]"), true;
        }
        // With ctrl or alt held, the key sends only its code. Shift uppercases a letter's
        // character, so "key a shift" sends code 'A' with character 'A'.
        if (shift & (com::kCtrlKey | com::kAltKey)) character = 0;
        if ((shift & com::kShiftKey) && character >= 'a' && character <= 'z') character -= 'a' - 'A';
        Print("key " + t[1]);
        placement_->Key(code, character, shift);
        return true;
    }
    if (command == "type") {
        std::string text;
        if (t.size() != 2 || !Unquote(t[1], &text)) return *result = error("usage: type \"TEXT\""), true;
        Print("type " + t[1]);
        // Characters KeyFor cannot map, such as a newline from a \n escape, are skipped without an
        // error. Uppercase letters are sent with shift.
        for (char c : text) {
            int code = 0;
            uint32_t character = 0;
            if (!KeyFor(std::string(1, c), &code, &character)) continue;
            const int shift = std::isupper(static_cast<unsigned char>(c)) ? com::kShiftKey : 0;
            placement_->Key(code, character, shift);
        }
        return true;
    }
    if (command == "ambient") {
        com::Variant value;
        // The value is parsed before the name is looked up, so a bad value reports the usage line
        // rather than an unknown name.
        if (t.size() != 3 || !ParseValue(t[2], &value, nullptr)) return *result = error("usage: ambient NAME VALUE"), true;
        for (const NamedAmbient& ambient : kAmbients) {
            if (t[1] == ambient.name) {
                site->SetAmbient(ambient.id, value);
                Print("ambient " + t[1] + " = " + com::DescribeVariant(value));
                return true;
            }
        }
        return *result = error("unknown ambient property " + t[1]), true;
    }
    if (command == "extender") {
        if (t.size() != 2 && t.size() != 3) return *result = error("usage: extender NAME [VALUE]"), true;
        if (t.size() == 2) {
            com::Variant value;
            // One value token means put and none means get. A failed get prints the result code
            // instead of a value.
            com::HResult hr = site->Extender().GetProperty(t[1], &value);
            Print("extender " + t[1] + (com::Succeeded(hr) ? " = " + com::DescribeVariant(value) : " " + ResultText(hr)));
            return true;
        }
        com::Variant value;
        if (!ParseValue(t[2], &value, nullptr)) return *result = error("bad value " + t[2]), true;
        Print("extender " + t[1] + " " + ResultText(site->Extender().PutProperty(t[1], value)));
        return true;
    }
    // screenshot
    if (t.size() != 2) return *result = error("usage: screenshot FILE.png"), true;
    std::string why;
    // Pending work is settled first so the image shows the control's latest state.
    placement_->Settle();
    if (placement_->Screenshot(t[1], &why)) {
        Print("screenshot " + t[1]);
    } else {
        Print("screenshot " + t[1] + " failed: " + why);
    }
    return true;
}

// Close undoes the placement and events before the members are destroyed.
ScriptRunner::~ScriptRunner() { Close(); }

void ScriptRunner::Close() {
    Release();
    placement_ = nullptr;
    // With placement_ cleared, a later RunLine builds a fresh recording placement.
    ownPlacement_.reset();
}

void ScriptRunner::Print(const std::string& line) { out_ << line << '\n' << std::flush; }

com::Control* ScriptRunner::AsControl() const { return dynamic_cast<com::Control*>(object_.get()); }

// Unplaces first, then detaches the sink before unadvising, so events fired during teardown print
// nothing. The sink and cookie exist only for controls.
void ScriptRunner::Release() {
    if (placement_) placement_->Unplace();
    if (sink_) {
        sink_->Detach();
        if (com::Control* control = AsControl()) control->Events().Unadvise(cookie_);
    }
    sink_.reset();
    object_.reset();
}

// A failed creation is never refused; its own result line is printed by the caller. A refused
// object is dropped, so later commands see "no object".
bool ScriptRunner::RefusedForScripting(const std::string& command, const std::string& id, com::HResult created) {
    // A page's container scripts only what says it is safe for that.
    if (!com::Succeeded(created) || ScriptingAllowed(id, object_.get())) return false;
    object_.reset();
    Print(command + " " + id + " " + ResultText(com::kFail) + " not safe for scripting");
    return true;
}

bool ScriptRunner::Run(std::istream& script) {
    StreamLines lines(script);
    return Run(lines);
}

// Resets the line counter and failure flag, so a runner can run several scripts in turn. Comment
// and blank lines are counted too, which keeps error numbers matching the script's lines.
bool ScriptRunner::Run(ScriptLines& script) {
    script_ = &script;
    number_ = 0;
    failed_ = false;
    std::string line;
    while (!failed_ && NextLine(&line, [] { return true; })) {
        if (!RunLine(line, ++number_)) failed_ = true;
    }
    script_ = nullptr;
    return !failed_;
}

// `wanted` is checked again after each idle call, so a frame that closes while waiting ends the
// wait. Without an idle function, NotYet just asks again.
bool ScriptRunner::NextLine(std::string* line, const std::function<bool()>& wanted) {
    for (;;) {
        if (!script_ || !wanted()) return false;
        switch (script_->Take(line)) {
            case ScriptLines::Next::Line:
                return true;
            case ScriptLines::Next::End:
                return false;
            case ScriptLines::Next::NotYet:
                if (idle_) idle_();
                break;
        }
    }
}

// Nested inside the verb that opened the frame. It continues the same line numbering, and a
// failure here also stops the outer Run, because failed_ stays set.
bool ScriptRunner::RunWhileFrameOpen(const std::function<bool()>& open) {
    // The frame is modal inside the control's verb: the control stays as it is until it closes.
    const bool wasOpen = frameOpen_;
    frameOpen_ = true;
    std::string line;
    while (!failed_ && NextLine(&line, open)) {
        if (!RunLine(line, ++number_)) failed_ = true;
    }
    // The previous state is restored rather than cleared, so when frames nest, returning from the
    // inner one still leaves frameOpen_ set for the outer one.
    frameOpen_ = wasOpen;
    return !failed_;
}

// Example: a frame captioned Props with pages General and Font gives `frame "Props" tabs "General"
// "Font"`.
std::string DescribeFrame(const com::PropertyFrame& frame) {
    std::string line = "frame \"" + com::EscapeText(frame.Caption()) + "\" tabs";
    for (const auto& page : frame.Pages()) line += " \"" + com::EscapeText(page->Description().caption) + "\"";
    return line;
}

// The forms are tried in order: ref:, quoted text, file:, bytes:, strings:, keywords, then
// numbers. Prefix forms are tested before the generic TYPE:NUMBER split, so "file:a.txt" is never
// read as a type name.
bool ScriptRunner::ParseValue(const std::string& token, com::Variant* value, com::Variant* refTarget) {
    std::string text;
    if (token.rfind("ref:", 0) == 0) {
        // The target is parsed without a further target, so "ref:ref:1" fails. The by-reference
        // value points at *refTarget, which must outlive the call.
        if (!refTarget || !ParseValue(token.substr(4), refTarget, nullptr)) return false;
        *value = com::Variant::ByRef(refTarget);
        return true;
    }
    if (Unquote(token, &text)) {
        *value = com::Variant::BStr(text);
        return true;
    }
    if (token.rfind("file:", 0) == 0) {
        if (!orvo::paths::ReadFile(token.substr(5), &text)) return false;
        *value = com::Variant::BStr(text);
        return true;
    }
    // Two hex digits per byte: "bytes:0aFF" gives 0x0A, 0xFF. The isxdigit test rejects a sign or
    // blank that strtol would otherwise skip. "bytes:" alone gives an empty array.
    if (token.rfind("bytes:", 0) == 0) {
        std::string hex = token.substr(6);
        if (hex.size() % 2 != 0) return false;
        for (size_t i = 0; i < hex.size(); i += 2) {
            char* end = nullptr;
            std::string pair = hex.substr(i, 2);
            long byte = std::strtol(pair.c_str(), &end, 16);
            if (*end != '\0' || !std::isxdigit(static_cast<unsigned char>(pair[0]))) return false;
            text += static_cast<char>(byte);
        }
        *value = com::Variant::Array(com::SafeArray::Bytes(text));
        return true;
    }
    if (token.rfind("strings:", 0) == 0) {
        std::vector<std::string> items;
        std::string rest = token.substr(8);
        size_t at = 0;
        while (at < rest.size()) {
            size_t end = at + 1;
            while (end < rest.size() && !(rest[end] == '"' && rest[end - 1] != '\\')) ++end;
            if (end >= rest.size() || !Unquote(rest.substr(at, end - at + 1), &text)) return false;
            items.push_back(text);
            at = end + 1;
            if (at < rest.size() && rest[at++] != ',') return false;
        }
        *value = com::Variant::Array(com::SafeArray::Strings(items));
        return true;
    }
    if (token == "true" || token == "false") {
        *value = com::Variant::Bool(token == "true");
        return true;
    }
    if (token == "empty" || token == "null" || token == "missing") {
        *value = token == "empty" ? com::Variant() : token == "null" ? com::Variant::Null() : com::Variant::Missing();
        return true;
    }
    // A bare number is I4 unless it has '.', 'e' or 'E', which makes it R8: "1.5" gives R8 and
    // "i2:12" gives I2 12. The text is converted through ChangeType, which decides range and
    // format errors. "i2:" fails because the number is empty.
    com::VarType type = com::VarType::I4;
    std::string number = token;
    size_t colon = token.find(':');
    if (colon != std::string::npos) {
        if (!com::ParseVarTypeName(token.substr(0, colon), &type)) return false;
        number = token.substr(colon + 1);
    } else if (token.find_first_of(".eE") != std::string::npos) {
        type = com::VarType::R8;
    }
    return !number.empty() && com::Succeeded(com::ChangeType(com::Variant::BStr(number), type, value));
}

// Returns false only for a malformed "#N". A name look-up failure is reported through *hr, and the
// caller then skips the Invoke and prints that code.
bool ScriptRunner::ResolveId(const std::string& name, com::DispId* id, com::HResult* hr) {
    if (!name.empty() && name[0] == '#') {
        char* end = nullptr;
        // Base 0 lets "#0x10" name id 16. For "#" alone strtol stops at the terminator, so the
        // size test is what rejects it.
        long parsed = std::strtol(name.c_str() + 1, &end, 0);
        if (*end != '\0' || name.size() < 2) return false;
        *id = static_cast<com::DispId>(parsed);
        *hr = com::kOk;
        return true;
    }
    *hr = object_->GetIDsOfNames(name, id);
    return true;
}

bool ScriptRunner::RunLine(const std::string& line, int number) {
    if (!placement_) {
        // The recording placement prints its site lines through the runner, so they are
        // interleaved with command output in order.
        ownPlacement_ = MakeRecordingPlacement([this](const std::string& text) { Print(text); });
        placement_ = ownPlacement_.get();
    }
    bool ok = RunCommand(line, number);
    // Settles after every command, including failed ones, so pending work a command started
    // finishes before the next line.
    placement_->Settle();
    return ok;
}

bool ScriptRunner::RunCommand(const std::string& line, int number) {
    bool ok = true;
    std::vector<std::string> t = Tokenize(line, &ok);
    auto error = [&](const std::string& why) {
        Print("error line " + std::to_string(number) + ": " + why);
        return false;
    };
    if (!ok) return error("unterminated text");
    // A line whose first token starts with '#' is a comment, even with no space after the mark.
    if (t.empty() || t[0][0] == '#') return true;
    const std::string& command = t[0];
    // While a frame is open, only these commands may run, since the control is inside its verb.
    if (frameOpen_ && command != "echo" && command != "press" && command != "screenshot") {
        return error("the property frame is open: only press, screenshot and echo");
    }

    if (command == "echo") {
        Print(Rest(line, 1));
        return true;
    }
    if (command == "wait-file") {
        // An outside program's work (a server acting on its own) that the
        // next line depends on; the only wait in real time.
        if (t.size() < 3) return error("usage: wait-file PATH TEXT");
        const std::string text = Rest(line, 2);
        bool found = false;
        // Up to 3000 checks 10 ms apart, 30 s in all. Not finding the text is printed but is not a
        // script error, so the next line still runs.
        for (int waited = 0; waited < 30000 && !found; waited += 10) {
            std::string held;
            found = orvo::files::ReadFile(t[1], &held) && held.find(text) != std::string::npos;
            if (!found) usleep(10000);
        }
        Print("wait-file " + text + (found ? " found" : " not found"));
        return true;
    }
    if (command == "register" || command == "unregister") {
        if (t.size() != 2) return error("usage: " + command + " PATH");
        com::HResult hr = command == "register" ? com::RegisterServerModule(t[1]) : com::UnregisterServerModule(t[1]);
        Print(command + " " + t[1] + " " + ResultText(hr));
        return true;
    }
    if (command == "create") {
        if (t.size() != 2) return error("usage: create CLSID-OR-PROGID");
        // Whatever was held before is released first, even if this creation then fails.
        Release();
        com::HResult hr = com::CreateObject(t[1], &object_);
        if (RefusedForScripting(command, t[1], hr)) return true;
        Print("create " + t[1] + " " + ResultText(hr));
        // Only controls get an event sink and a placement; other dispatch objects are just held.
        if (com::Control* control = AsControl()) {
            sink_ = std::make_shared<Sink>(this);
            control->Events().Advise(sink_, &cookie_);
            placement_->Place(std::dynamic_pointer_cast<com::Control>(object_), bounds_);
        }
        return true;
    }
    if (command == "create-local") {
        if (t.size() < 2) return error("usage: create-local PROGRAM [ARG...]");
        Release();
        // The whole command line after the keyword is passed, program first. No sink or placement
        // is set up here.
        com::HResult hr = com::CreateLocalServerObject(std::vector<std::string>(t.begin() + 1, t.end()), "", &object_);
        if (RefusedForScripting(command, t[1], hr)) return true;
        Print("create-local " + t[1] + " " + ResultText(hr));
        return true;
    }
    if (command == "advance") {
        // Without a loop, advance is a usage error, while "timers" below reports 0.
        if (t.size() != 2 || !loop_) return error("usage: advance MS");
        loop_->Advance(std::atoll(t[1].c_str()));
        Print("advance " + t[1] + " now " + std::to_string(loop_->NowMs()));
        return true;
    }
    if (command == "timers") {
        Print("timers " + std::to_string(loop_ ? loop_->TimerCount() : 0));
        return true;
    }
    if (command == "answer") {
        orvo::prompt::QueueScriptedAnswer(Rest(line, 1));
        return true;
    }
    bool placed = true;
    // Placement commands run before the object check, so "place" can set bounds before anything is
    // created.
    if (RunPlacementCommand(t, error, &placed)) return placed;
    if (command == "quiet" || command == "show") {
        if (t.size() != 2) return error("usage: " + command + " EVENT");
        if (command == "quiet") {
            quiet_.insert(t[1]);
        } else {
            quiet_.erase(t[1]);
        }
        return true;
    }
    if (!object_) return error("no object");

    if (command == "release") {
        if (t.size() != 1) return error("usage: release");
        Release();
        Print("release");
        return true;
    }
    if (command == "id") {
        if (t.size() != 2) return error("usage: id NAME");
        com::DispId id = com::kDispIdUnknown;
        com::HResult hr = object_->GetIDsOfNames(t[1], &id);
        Print("id " + t[1] + (com::Succeeded(hr) ? " = " + std::to_string(id) : " " + ResultText(hr)));
        return true;
    }
    if (command == "get" || command == "put" || command == "call") {
        // A property with arguments takes them after its name; a put's value comes last.
        if (t.size() < 2 || (command == "put" && t.size() < 3)) {
            return error("usage: get NAME [ARG...] | put NAME [ARG...] VALUE | call NAME [VALUE...]");
        }
        com::DispId id = com::kDispIdUnknown;
        com::HResult hr = com::kOk;
        if (!ResolveId(t[1], &id, &hr)) return error("bad id " + t[1]);
        // Indexed by token position so each ref: argument gets its own slot. The vector is sized
        // once and never grows, which keeps the addresses taken by ByRef valid through the Invoke.
        std::vector<com::Variant> refs(t.size());  // stable targets of by-reference arguments
        std::vector<com::Variant> args;
        for (size_t i = 2; i < t.size(); ++i) {
            com::Variant value;
            if (!ParseValue(t[i], &value, &refs[i])) return error("bad value " + t[i]);
            args.push_back(value);
        }
        com::Variant result;
        com::ExceptionInfo info;
        if (com::Succeeded(hr)) {
            unsigned kind = command == "get"   ? com::kInvokePropertyGet
                            : command == "put" ? com::kInvokePropertyPut
                                               : com::kInvokeMethod;
            hr = object_->Invoke(id, kind, args, &result, &info);
        }
        std::string text = command + " " + t[1];
        // Failures print the code, plus the exception's code, source and text, or the index of the
        // rejected argument. A get, or a call that returned a value, prints "= VALUE"; a put, or a
        // call with an empty result, prints the success code.
        if (com::Failed(hr)) {
            text += " " + ResultText(hr);
            if (hr == com::kException) {
                text += " code=" + std::to_string(info.code) + " source=\"" + com::EscapeText(info.source) +
                        "\" text=\"" + com::EscapeText(info.description) + "\"";
            } else if (info.badArgument >= 0) {
                text += " argument=" + std::to_string(info.badArgument);
            }
        } else if (command != "put" && !(command == "call" && result.IsEmpty())) {
            text += " = " + com::DescribeVariant(result);
        } else {
            text += " " + ResultText(hr);
        }
        Print(text);
        // The by-reference variants read their targets after the call, so they show any value the
        // object wrote back. The index is the argument's position, starting at 0.
        for (size_t i = 2; i < t.size(); ++i) {
            if (args[i - 2].IsByRef()) Print("ref " + std::to_string(i - 2) + " = " + com::DescribeVariant(args[i - 2]));
        }
        return true;
    }
    if (command == "members") {
        for (const auto& entry : object_->Members().Entries()) {
            const com::MemberInfo& m = entry.info;
            // Example: "member 3 Caption property BSTR readonly", or "member 7 Refresh method VOID
            // ([optional] I4 mode)", with "*" after a by-reference parameter's type.
            std::string text = "member " + std::to_string(m.id) + " " + m.name;
            if (m.kind == com::MemberKind::Property) {
                text += std::string(" property ") + com::VarTypeName(m.type) + (m.readOnly ? " readonly" : "");
            } else {
                text += std::string(" method ") + (m.type == com::VarType::Empty ? "VOID" : com::VarTypeName(m.type)) + " (";
                for (size_t i = 0; i < m.params.size(); ++i) {
                    text += (i ? ", " : "") + std::string(m.params[i].optional ? "[optional] " : "") +
                            com::VarTypeName(m.params[i].type) + (m.params[i].byRef ? "*" : "") + " " +
                            m.params[i].name;
                }
                text += ")";
            }
            Print(text);
        }
        return true;
    }

    // The commands below need a control and not just a dispatch object.
    com::Control* control = AsControl();
    if (!control) return error("not a control");
    if (command == "verbs") {
        std::string text = "verbs";
        for (const std::string& verb : control->Verbs()) text += " " + verb;
        Print(text);
        return true;
    }
    if (command == "verb") {
        if (t.size() != 2) return error("usage: verb NAME");
        std::string outcome;
        com::HResult hr = control->DoVerb(t[1], &outcome);
        Print("verb " + t[1] + " " + ResultText(hr) + (outcome.empty() ? "" : " " + outcome));
        return true;
    }
    if (command == "new") {
        Print("new " + ResultText(control->InitNew()));
        return true;
    }
    if (command == "save") {
        if (t.size() != 2) return error("usage: save FILE");
        com::PropertyBag bag;
        com::HResult hr = control->Save(&bag, true);
        // A write failure after a successful save turns the result into kFail. The file is created
        // with owner-only permissions.
        if (com::Succeeded(hr) && !orvo::paths::WriteFileAtomic(t[1], bag.ToText(), 0600)) hr = com::kFail;
        Print("save " + t[1] + " " + ResultText(hr));
        return true;
    }
    if (command == "load") {
        if (t.size() != 2) return error("usage: load FILE");
        std::string text;
        std::string why;
        com::PropertyBag bag;
        com::HResult hr = com::kFail;
        // A read failure leaves why empty and the result kFail. A parse failure prints the
        // parser's reason.
        if (orvo::paths::ReadFile(t[1], &text) && com::PropertyBag::FromText(text, &bag, &why)) {
            hr = control->Load(bag);
        }
        Print("load " + t[1] + " " + ResultText(hr) + (why.empty() ? "" : " " + why));
        return true;
    }
    if (command == "modified") {
        Print(std::string("modified = ") + (control->IsModified() ? "true" : "false"));
        return true;
    }
    if (command == "draw") {
        if (t.size() != 3) return error("usage: draw WIDTH HEIGHT");
        com::RecordingCanvas canvas;
        // Draws into a fresh recording canvas with the origin at 0,0, independent of the placed
        // bounds.
        control->OnDraw(canvas, com::Rect{0, 0, std::atoi(t[1].c_str()), std::atoi(t[2].c_str())});
        for (const std::string& drawn : canvas.Lines()) Print("draw " + drawn);
        return true;
    }
    return error("unknown command " + command);
}

}  // namespace comhost
