#include "tools/pdfhost/slot_calls.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "platform/pdfviewer/params.h"
#include "tools/pdfhost/viewer.h"

namespace pdfhost {
namespace {

const char* Text(const std::vector<std::string>& args, size_t at) {
    if (at >= args.size() || args[at] == "null") return nullptr;
    return args[at].c_str();
}

int32_t Int(const std::vector<std::string>& args, size_t at) {
    if (at >= args.size()) return 0;
    return static_cast<int32_t>(std::stol(args[at], nullptr, 0));
}

void* Pointer(const std::vector<std::string>& args, size_t at) {
    static int something = 0;
    return at < args.size() && args[at] != "null" ? &something : nullptr;
}

std::string DescribeText(PvText text) {
    Viewer& viewer = Viewer::Instance();
    if (!text) return "none";
    if (!viewer.IsLiveText(text)) return "fault: not a text of the viewer";
    std::string answer = "\"" + text->text + "\"";
    viewer.DestroyText(text);
    return answer;
}

std::string DescribeAtom(PvAtom atom) {
    if (atom == kPvNullAtom) return "atom null";
    const char* text = Viewer::Instance().AtomString(atom);
    return text ? "atom \"" + std::string(text) + "\"" : "atom " + std::to_string(atom);
}

std::string Fixed(PvFixed value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value / 65536.0);
    return text;
}

}  // namespace

PvEngine SlotCaller::Engine(const std::string& word) const {
    if (word == "null") return nullptr;
    if (word == "default") {
        PvHandlerRecord* record = Viewer::Instance().Record();
        return record ? reinterpret_cast<PvEngine>(record->slot[PvSlotIndex(kPvSlotDefaultEngine)]) : nullptr;
    }
    auto found = engines_.find(word);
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
    if (!record || offset % 4 || offset / 4 >= kPvRecordSlots) {
        viewer.Say("poke " + std::to_string(offset) + " refused");
        return;
    }
    uintptr_t& slot = record->slot[PvSlotIndex(offset)];
    if (offset == kPvSlotDefaultEngine && !registeredDefault_) registeredDefault_ = slot;
    slot = value == "null" ? 0 : value == "default" ? registeredDefault_ : std::stoull(value, nullptr, 0);
    viewer.Say("poke " + std::to_string(offset));
}

void SlotCaller::Call(uint32_t offset, const std::vector<std::string>& args) {
    Viewer& viewer = Viewer::Instance();
    const std::string head = "call " + std::to_string(offset) + " -> ";
    PvHandlerRecord* record = viewer.Record();
    if (!record) return viewer.Say(head + "no record");
    if (offset % 4 || offset >= record->slot[0] || offset / 4 >= kPvRecordSlots) {
        return viewer.Say(head + "outside the record");
    }
    PvProc proc = viewer.ProcOfSlot(record->slot[PvSlotIndex(offset)]);
    if (!proc) return viewer.Say(head + "no callback");
    auto engine = [&](size_t at) { return at < args.size() ? Engine(args[at]) : nullptr; };

    switch (offset) {
        case kPvSlotNewEngine: {
            PvEngine made = reinterpret_cast<PvNewEngineProc>(proc)();
            if (!made) return viewer.Say(head + "none");
            const std::string name = "e" + std::to_string(engines_.size() + 1);
            engines_[name] = made;
            return viewer.Say(head + "engine " + name);
        }
        case kPvSlotDestroyEngine: {
            reinterpret_cast<PvDestroyEngineProc>(proc)(engine(0));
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
            return viewer.Say(head + std::to_string(
                reinterpret_cast<PvSignaturePropertiesProc>(proc)(engine(0), nullptr)));
        case kPvSlotSignatureValue:
            return viewer.Say(head + std::to_string(reinterpret_cast<PvSignatureValueProc>(proc)(engine(0), nullptr)));
        case kPvSlotValidate:
            return viewer.Say(head + std::to_string(reinterpret_cast<PvValidateProc>(proc)(engine(0), nullptr)));
        case kPvSlotImageXObject: {
            PvCosObj object{};
            return viewer.Say(head + std::to_string(
                reinterpret_cast<PvImageXObjectProc>(proc)(engine(0), Pointer(args, 1) ? &object : nullptr, nullptr)));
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
                for (std::string word; words >> word;) {
                    if (word == "q") ++depth;
                    if (word == "Q" && --depth < 0) balanced = false;
                }
                first = "\"" + text.substr(0, text.find('\n')) + "\" length " + std::to_string(text.size()) +
                        (balanced && depth == 0 ? " balanced" : " unbalanced") +
                        (text.size() >= 1 && text.back() == 'Q' ? " ends-Q" : "");
            }
            return viewer.Say(head + DescribeAtom(answer) + " stream " + first + " box " + Fixed(box.left) + " " +
                              Fixed(box.top) + " " + Fixed(box.right) + " " + Fixed(box.bottom));
        }
        case kPvSlotValidityAtom: {
            // Arguments: key=value integers for the result cabinet, then the type.
            PvCabinet cabinet = viewer.NewCabinet();
            for (size_t i = 0; i + 1 < args.size(); ++i) {
                const auto eq = args[i].find('=');
                if (eq == std::string::npos) continue;
                PvCabinetRec::Entry entry;
                entry.value = static_cast<int32_t>(std::stol(args[i].substr(eq + 1), nullptr, 0));
                viewer.CabinetPut(cabinet, args[i].substr(0, eq), entry);
            }
            const PvAtom answer = reinterpret_cast<PvValidityAtomProc>(proc)(cabinet, Int(args, args.size() - 1));
            viewer.DestroyCabinet(cabinet);
            return viewer.Say(head + DescribeAtom(answer));
        }
        case kPvSlotAccept3:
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
