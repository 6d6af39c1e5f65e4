/*
 * Lets a command line call any slot of the handler record the viewer loaded, one call per command,
 * and says the answer as text. Call checks the byte offset against the record, finds the viewer's
 * callback behind the slot, casts it to that slot's type and turns the command's words into
 * arguments. Text, Int and Pointer each map a single word; the words after "record" become
 * key=value fields, which CallProperties, CallValue and CallValidate pack into parameter blocks.
 * Engines made through the new-engine slot are kept by name in engines_ for later commands. Poke
 * rewrites a slot directly and remembers the default engine it replaced, so "default" can restore
 * it.
 */
#include "tools/pdfhost/slot_calls.h"

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "platform/pdfviewer/params.h"
#include "platform/helpers/text.h"
#include "tools/pdfhost/form_fields.h"
#include "tools/pdfhost/say_format.h"
#include "tools/pdfhost/viewer.h"

namespace pdfhost {
namespace {

// A missing word and the word "null" both give a null string; any other word is passed as its own
// characters.
const char* Text(const std::vector<std::string>& args, size_t at) {
    if (at >= args.size() || args[at] == "null") return nullptr;
    return args[at].c_str();
}

int32_t Int(const std::vector<std::string>& args, size_t at) {
    if (at >= args.size()) return 0;
    // Base 0 accepts 0x-prefixed hexadecimal and leading-zero octal, so "0x10" gives 16. A word
    // that is not a number makes std::stol throw, and a missing word gives 0.
    return static_cast<int32_t>(std::stol(args[at], nullptr, 0));
}

void* Pointer(const std::vector<std::string>& args, size_t at) {
    static int something = 0;
    // Any word but "null" gives the address of one static int shared by every argument. The callee
    // only learns whether a pointer is null.
    return at < args.size() && args[at] != "null" ? &something : nullptr;
}

std::string DescribeText(PvText text) {
    Viewer& viewer = Viewer::Instance();
    if (!text) return "none";
    // A text the viewer does not know is reported and left alone; a known one is read and then
    // destroyed, so each text is described once.
    if (!viewer.IsLiveText(text)) return "fault: not a text of the viewer";
    std::string answer = "\"" + text->text + "\"";
    viewer.DestroyText(text);
    return answer;
}

std::string DescribeAtom(PvAtom atom) {
    if (atom == kPvNullAtom) return "atom null";
    const char* text = Viewer::Instance().AtomString(atom);
    // An atom the viewer cannot turn into text is shown by its number.
    return text ? "atom \"" + std::string(text) + "\"" : "atom " + std::to_string(atom);
}


// The words after `at`: nothing when they do not begin with "record";
// otherwise the record's fields as key=value words.
std::optional<std::map<std::string, std::string>> RecordFields(const std::vector<std::string>& args, size_t at) {
    // The loop throws on the first word without '='. A later duplicate key replaces an earlier
    // one, and the value keeps anything after the first '=', e.g. "a=b=c" gives key a, value
    // "b=c".
    if (at >= args.size() || args[at] != "record") return std::nullopt;
    std::map<std::string, std::string> fields;
    for (size_t i = at + 1; i < args.size(); ++i) {
        const auto eq = args[i].find('=');
        if (eq == std::string::npos) throw std::invalid_argument("record field " + args[i] + " is no key=value");
        fields[args[i].substr(0, eq)] = args[i].substr(eq + 1);
    }
    return fields;
}

std::string Field(const std::map<std::string, std::string>& fields, const std::string& key,
                  const std::string& fallback) {
    auto found = fields.find(key);
    return found == fields.end() ? fallback : found->second;
}

int32_t IntField(const std::map<std::string, std::string>& fields, const std::string& key, int32_t fallback) {
    auto found = fields.find(key);
    // Uses the same base-0 parsing as Int and truncates to 32 bits; an absent key gives the
    // fallback.
    return found == fields.end() ? fallback : static_cast<int32_t>(std::stol(found->second, nullptr, 0));
}

std::string Unhex(const std::string& text) {
    const std::optional<std::string> bytes = orvo::text::Unhex(text);
    if (!bytes) throw std::invalid_argument("no hexadecimal bytes: " + text);
    return *bytes;
}

// The 20 bytes of a digest= field.
std::string Digest(const std::map<std::string, std::string>& fields) {
    // Without digest= the digest is 20 zero bytes. Any other length, e.g. 38 hexadecimal
    // characters giving 19 bytes, throws.
    const std::string digest = Unhex(Field(fields, "digest", std::string(40, '0')));
    if (digest.size() != 20) throw std::invalid_argument("digest= needs 40 hexadecimal characters");
    return digest;
}

std::string Cabinet(const char* name, PvCabinet cabinet) {
    std::string said = std::string(" ") + name;
    const auto lines = Viewer::Instance().DescribeCabinet(cabinet);
    // Each line from DescribeCabinet is appended after the name, separated by blanks.
    if (lines.empty()) return said + " empty";
    for (const std::string& line : lines) said += " " + line;
    return said;
}

// Signature properties with a record: field=NAME (a signature field of the
// open document by its name; none without), width= and height= in points.
std::string CallProperties(PvSignaturePropertiesProc proc, PvEngine engine,
                           const std::optional<std::map<std::string, std::string>>& fields) {
    // Without a record the handler gets null parameters, to show how it treats their absence.
    if (!fields) return std::to_string(proc(engine, nullptr));
    Viewer& viewer = Viewer::Instance();
    Document* doc = viewer.Doc();
    PvCosObj field = orvo::pdfviewer::kNullCos;
    if (const std::string name = Field(*fields, "field", ""); !name.empty()) {
        if (!doc) throw std::invalid_argument("field= needs an open document");
        // The loop does not stop at the first match, so the last named field that matches is
        // passed; no match throws.
        for (const FormField& found : SignatureFields(doc->Pdf())) {
            if (found.named && found.name == name) field = doc->Hand(found.field);
        }
        if (orvo::pdfviewer::IsNullCos(field)) throw std::invalid_argument("no field " + name);
    }
    PvCabinet certificates = viewer.NewCabinet();
    PvCabinet properties = viewer.NewCabinet();
    // Width and height are whole points converted by ToFixed, 200 by 60 by default.
    PvSigRecord signature{sizeof(PvSigRecord), 0, 0, field, 0, 0,
                          orvo::pdfviewer::ToFixed(IntField(*fields, "width", 200)),
                          orvo::pdfviewer::ToFixed(IntField(*fields, "height", 60)), viewer.NewCabinet()};
    PvSigPropParams params{sizeof(PvSigPropParams), doc ? doc->Handle() : nullptr, 0, 0, 0, 0, -1, -1,
                           certificates, properties, 0, 0, &signature};
    const int32_t answer = proc(engine, &params);
    const std::string said = std::to_string(answer) + " result " + std::to_string(params.resultCode) + " flags " +
                             std::to_string(params.flags) + Cabinet("certificates", certificates) +
                             Cabinet("properties", properties) + Cabinet("signature", signature.cabinet);
    for (PvCabinet cabinet : {certificates, properties, signature.cabinet}) viewer.DestroyCabinet(cabinet);
    return said;
}

// Signature value with a record: method=, digest-method=, stage= (1, 2, 1 by
// default) and digest=HEX (20 zero bytes by default).
std::string CallValue(PvSignatureValueProc proc, PvEngine engine,
                      const std::optional<std::map<std::string, std::string>>& fields) {
    if (!fields) return std::to_string(proc(engine, nullptr));
    const std::string digest = Digest(*fields);
    // Absent keys fall back to PKCS#1, SHA-1 and the produce-value stage.
    PvSigValueParams params{sizeof(PvSigValueParams), IntField(*fields, "method", kPvSigMethodPkcs1),
                            IntField(*fields, "digest-method", kPvDigestSha1),
                            reinterpret_cast<const uint8_t*>(digest.data()), 0,
                            IntField(*fields, "stage", kPvStageProduceValue), nullptr, 0};
    const int32_t answer = proc(engine, &params);
    std::string said = std::to_string(answer) + " size " + std::to_string(params.valueSize) + " value ";
    Viewer& viewer = Viewer::Instance();
    if (!params.value) return said + "none";
    // The size said comes from the handler, but the bytes shown are the whole block as the viewer
    // allocated it, measured by BlockSize.
    const size_t held = viewer.BlockSize(params.value);
    said += orvo::text::Hex(std::string(static_cast<const char*>(params.value), held));
    viewer.Free(params.value);
    return said;
}

// Validate with a record: method=, digest-method=, digest=HEX and value=HEX
// (the stored value; none by default).
std::string CallValidate(PvValidateProc proc, PvEngine engine,
                         const std::optional<std::map<std::string, std::string>>& fields) {
    if (!fields) return std::to_string(proc(engine, nullptr));
    const std::string digest = Digest(*fields);
    // Without value= the handler gets a null value of size 0.
    const std::string value = Unhex(Field(*fields, "value", ""));
    Viewer& viewer = Viewer::Instance();
    PvCabinet result = viewer.NewCabinet();
    PvValidateParams params{sizeof(PvValidateParams), IntField(*fields, "method", kPvSigMethodPkcs1),
                            IntField(*fields, "digest-method", kPvDigestSha1),
                            reinterpret_cast<const uint8_t*>(digest.data()),
                            value.empty() ? nullptr : reinterpret_cast<const uint8_t*>(value.data()),
                            static_cast<int32_t>(value.size()), 0, 0, 0, result};
    // The call fills the record: describe it only once the call returned.
    const int32_t answer = proc(engine, &params);
    const std::string said = std::to_string(answer) + Cabinet("result", result);
    viewer.DestroyCabinet(result);
    return said;
}

}  // namespace

PvEngine SlotCaller::Engine(const std::string& word) const {
    // "null" gives no engine; "default" reads the engine slot of the current record, or gives none
    // when no record is loaded.
    if (word == "null") return nullptr;
    if (word == "default") {
        PvHandlerRecord* record = Viewer::Instance().Record();
        return record ? reinterpret_cast<PvEngine>(record->slot[PvSlotIndex(kPvSlotDefaultEngine)]) : nullptr;
    }
    auto found = engines_.find(word);
    // Only names given out by the new-engine call are known; anything else throws.
    if (found == engines_.end()) throw std::invalid_argument("unknown engine " + word);
    return found->second;
}

void SlotCaller::DescribeRecord() {
    Viewer& viewer = Viewer::Instance();
    PvHandlerRecord* record = viewer.Record();
    if (!record) {
        viewer.Say("record none");
        return;
    }
    // Slot 0 holds the record's size in bytes. Slots 1 to size/4-1 are listed, capped at
    // kPvRecordSlots, each by its byte offset: a size of 40 lists offsets 4 to 36.
    const uintptr_t size = record->slot[0];
    viewer.Say("record size " + std::to_string(size));
    for (uint32_t i = 1; i < size / 4 && i < kPvRecordSlots; ++i) {
        const uintptr_t value = record->slot[i];
        std::string what;
        if (!value) {
            what = "null";
        } else if (i == PvSlotIndex(kPvSlotDefaultEngine)) {
            what = "engine";
        } else if (viewer.ProcOfSlot(value)) {
            what = "callback";
        } else {
            what = "fault: no callback of the viewer";
        }
        viewer.Say("slot " + std::to_string(i * 4) + " " + what);
    }
}

void SlotCaller::Poke(uint32_t offset, const std::string& value) {
    Viewer& viewer = Viewer::Instance();
    PvHandlerRecord* record = viewer.Record();
    // The offset must be a multiple of 4 and within the slot array; unlike Call, it is not checked
    // against the size in slot 0.
    if (!record || offset % 4 || offset / 4 >= kPvRecordSlots) {
        viewer.Say("poke " + std::to_string(offset) + " refused");
        return;
    }
    uintptr_t& slot = record->slot[PvSlotIndex(offset)];
    // The original default engine is saved at the first poke of its slot, while nothing has been
    // saved yet.
    if (offset == kPvSlotDefaultEngine && !registeredDefault_) registeredDefault_ = slot;
    // "null" clears the slot, "default" puts back the saved engine, and any other word is read as
    // a number in base 0.
    slot = value == "null" ? 0 : value == "default" ? registeredDefault_ : std::stoull(value, nullptr, 0);
    viewer.Say("poke " + std::to_string(offset));
}

void SlotCaller::Call(uint32_t offset, const std::vector<std::string>& args) {
    Viewer& viewer = Viewer::Instance();
    const std::string head = "call " + std::to_string(offset) + " -> ";
    PvHandlerRecord* record = viewer.Record();
    if (!record) return viewer.Say(head + "no record");
    // The offset must be a multiple of 4, below the size in slot 0 and inside the slot array.
    if (offset % 4 || offset >= record->slot[0] || offset / 4 >= kPvRecordSlots) {
        return viewer.Say(head + "outside the record");
    }
    // A slot whose value is not a callback the viewer gave out is never cast or called.
    PvProc proc = viewer.ProcOfSlot(record->slot[PvSlotIndex(offset)]);
    if (!proc) return viewer.Say(head + "no callback");
    // An engine word that is absent gives null; an unknown name throws from Engine.
    auto engine = [&](size_t at) { return at < args.size() ? Engine(args[at]) : nullptr; };

    switch (offset) {
        case kPvSlotNewEngine: {
            PvEngine made = reinterpret_cast<PvNewEngineProc>(proc)();
            if (!made) return viewer.Say(head + "none");
            // Engines are named e1, e2 and so on, from the map's size at the time of the call.
            const std::string name = "e" + std::to_string(engines_.size() + 1);
            engines_[name] = made;
            return viewer.Say(head + "engine " + name);
        }
        case kPvSlotDestroyEngine: {
            reinterpret_cast<PvDestroyEngineProc>(proc)(engine(0));
            // The name is forgotten after the call, even when Engine resolved it to nothing.
            if (!args.empty()) engines_.erase(args[0]);
            return viewer.Say(head + "done");
        }
        case kPvSlotBoolProperty:
            return viewer.Say(head + std::to_string(
                reinterpret_cast<PvBoolPropertyProc>(proc)(engine(0), Text(args, 1), Int(args, 2))));
        case kPvSlotAtomProperty:
            return viewer.Say(head + DescribeAtom(reinterpret_cast<PvAtomPropertyProc>(proc)(engine(0), Text(args, 1))));
        case kPvSlotIntProperty:
            return viewer.Say(head + std::to_string(
                reinterpret_cast<PvIntPropertyProc>(proc)(engine(0), Text(args, 1), Int(args, 2))));
        case kPvSlotTextProperty:
            return viewer.Say(head + DescribeText(
                reinterpret_cast<PvTextPropertyProc>(proc)(engine(0), Text(args, 1), Int(args, 2))));
        case kPvSlotSessionAcquire: {
            // Without an open document the session is asked for with a null document.
            PvDoc doc = viewer.Doc() ? viewer.Doc()->Handle() : nullptr;
            return viewer.Say(head + std::to_string(reinterpret_cast<PvSessionAcquireProc>(proc)(
                                         engine(0), doc, Int(args, 1), nullptr, nullptr, Int(args, 2))));
        }
        case kPvSlotSessionRelease:
            return viewer.Say(head + std::to_string(
                reinterpret_cast<PvSessionReleaseProc>(proc)(engine(0), nullptr, Int(args, 1))));
        case kPvSlotSessionReady:
            return viewer.Say(head + std::to_string(reinterpret_cast<PvSessionReadyProc>(proc)(engine(0), Int(args, 1))));
        case kPvSlotPerformOperation:
            return viewer.Say(head + std::to_string(
                reinterpret_cast<PvPerformOperationProc>(proc)(engine(0), Int(args, 1), nullptr, nullptr)));
        case kPvSlotAuthenticate:
            return viewer.Say(head + std::to_string(
                reinterpret_cast<PvAuthenticateProc>(proc)(engine(0), nullptr, nullptr, Int(args, 1))));
        case kPvSlotSignatureProperties:
            return viewer.Say(head + CallProperties(reinterpret_cast<PvSignaturePropertiesProc>(proc), engine(0),
                                                    RecordFields(args, 1)));
        case kPvSlotSignatureValue:
            return viewer.Say(head + CallValue(reinterpret_cast<PvSignatureValueProc>(proc), engine(0),
                                               RecordFields(args, 1)));
        case kPvSlotValidate:
            return viewer.Say(head + CallValidate(reinterpret_cast<PvValidateProc>(proc), engine(0),
                                                  RecordFields(args, 1)));
        case kPvSlotImageXObject: {
            PvCosObj object{};
            // The words from position 2 may form a record; with one, the parameter block is
            // passed, and without one the handler gets null parameters.
            const auto fields = RecordFields(args, 2);
            PvImageParams params{sizeof(PvImageParams), 0, viewer.Doc() ? viewer.Doc()->Handle() : nullptr};
            const int32_t answer = reinterpret_cast<PvImageXObjectProc>(proc)(
                engine(0), Pointer(args, 1) ? &object : nullptr, fields ? &params : nullptr);
            std::string said = std::to_string(answer);
            // The object is described only when both a pointer and a record were passed.
            if (fields && Pointer(args, 1)) {
                said += orvo::pdfviewer::IsNullCos(object) ? " object null" : " object made";
            }
            return viewer.Say(head + said);
        }
        case kPvSlotValidityText:
            return viewer.Say(head + DescribeText(
                reinterpret_cast<PvValidityTextProc>(proc)(Int(args, 0), Int(args, 1), nullptr)));
        case kPvSlotAppearanceStream: {
            const char* stream = nullptr;
            PvFixedRect box{1, 1, 1, 1};
            // Underscores stand for the blanks of the atom's text.
            std::string name = args.empty() ? "null" : args[0];
            std::replace(name.begin(), name.end(), '_', ' ');
            const PvAtom atom = name == "null" ? kPvNullAtom : viewer.Atom(name);
            const PvAtom answer = reinterpret_cast<PvAppearanceStreamProc>(proc)(atom, &stream, &box);
            std::string first = "none";
            if (stream) {
                const std::string text(stream);
                // Saves and restores of the graphics state, as separate operators.
                int depth = 0;
                bool balanced = true;
                std::istringstream words(text);
                // The text is split at blanks, so "q" and "Q" count only as separate words. A Q
                // below depth zero makes the stream unbalanced for good, e.g. "Q q".
                for (std::string word; words >> word;) {
                    if (word == "q") ++depth;
                    if (word == "Q" && --depth < 0) balanced = false;
                }
                // The report shows the first line, the full length, the balance, and whether the
                // last byte is 'Q'.
                first = "\"" + text.substr(0, text.find('\n')) + "\" length " + std::to_string(text.size()) +
                        (balanced && depth == 0 ? " balanced" : " unbalanced") +
                        (text.size() >= 1 && text.back() == 'Q' ? " ends-Q" : "");
            }
            return viewer.Say(head + DescribeAtom(answer) + " stream " + first + " box " + BoxText(box));
        }
        case kPvSlotValidityAtom: {
            // Arguments: key=value integers for the result cabinet, then the type.
            PvCabinet cabinet = viewer.NewCabinet();
            // Every word but the last is a possible key=value integer for the cabinet, and words
            // without '=' are skipped; the last word is always the type.
            for (size_t i = 0; i + 1 < args.size(); ++i) {
                const auto eq = args[i].find('=');
                if (eq == std::string::npos) continue;
                PvCabinetRec::Entry entry;
                entry.value = static_cast<int32_t>(std::stol(args[i].substr(eq + 1), nullptr, 0));
                viewer.CabinetPut(cabinet, args[i].substr(0, eq), entry);
            }
            // With no words, args.size() - 1 wraps around, and Int answers 0 for a position past
            // the end.
            const PvAtom answer = reinterpret_cast<PvValidityAtomProc>(proc)(cabinet, Int(args, args.size() - 1));
            viewer.DestroyCabinet(cabinet);
            return viewer.Say(head + DescribeAtom(answer));
        }
        case kPvSlotAccept3:
            // These slots only see whether each of their pointers is null, as Pointer gives them.
            return viewer.Say(head + std::to_string(reinterpret_cast<PvAccept3Proc>(proc)(
                                         Pointer(args, 0), Pointer(args, 1), Pointer(args, 2))));
        case kPvSlotAnswer5:
            return viewer.Say(head + std::to_string(reinterpret_cast<PvAnswer5Proc>(proc)(
                                         Pointer(args, 0), Pointer(args, 1), Pointer(args, 2), Pointer(args, 3),
                                         Pointer(args, 4))));
        case kPvSlotAccept2:
            return viewer.Say(head + std::to_string(
                reinterpret_cast<PvAccept2Proc>(proc)(Pointer(args, 0), Pointer(args, 1))));
        default:
            return viewer.Say(head + "unknown slot");
    }
}

}  // namespace pdfhost
