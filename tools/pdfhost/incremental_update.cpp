#include "tools/pdfhost/incremental_update.h"

#include <cctype>
#include <cstdio>

namespace pdfhost {

std::optional<int64_t> FindStartXref(const std::string& tail) {
    const size_t at = tail.rfind("startxref");
    if (at == std::string::npos) return std::nullopt;
    size_t i = at + 9;
    while (i < tail.size() && std::isspace(static_cast<unsigned char>(tail[i]))) ++i;
    int64_t offset = 0;
    size_t digits = 0;
    for (; i < tail.size() && std::isdigit(static_cast<unsigned char>(tail[i])); ++i, ++digits) {
        if (digits == 18) return std::nullopt;  // no file is that long
        offset = offset * 10 + (tail[i] - '0');
    }
    if (digits == 0) return std::nullopt;
    return offset;
}

std::unique_ptr<IncrementalUpdate> IncrementalUpdate::Begin(QPDF& pdf, int64_t fileSize, const std::string& tail,
                                                            std::string* why) {
    if (pdf.isEncrypted()) {
        *why = "the file is encrypted";
        return nullptr;
    }
    const auto previous = FindStartXref(tail);
    if (!previous || *previous >= fileSize) {
        *why = "the file's end names no cross-reference section";
        return nullptr;
    }
    std::unique_ptr<IncrementalUpdate> update(
        new IncrementalUpdate(pdf, fileSize, *previous, !tail.empty() && (tail.back() == '\n' || tail.back() == '\r')));
    if (!update->StillSound(why)) return nullptr;
    return update;
}

IncrementalUpdate::IncrementalUpdate(QPDF& pdf, int64_t fileSize, int64_t previous, bool endsWithNewline)
    : pdf_(pdf), fileSize_(fileSize), previous_(previous), endsWithNewline_(endsWithNewline) {
    for (const auto& [objGen, entry] : pdf.getXRefTable()) original_.insert(objGen.getObj());
}

bool IncrementalUpdate::StillSound(std::string* why) const {
    if (!pdf_.anyWarnings()) return true;
    *why = "the file is damaged";
    for (const QPDFExc& warning : pdf_.getWarnings()) {
        *why += ": " + std::string(warning.what());
        break;
    }
    return false;
}

void IncrementalUpdate::Changed(QPDFObjectHandle object) {
    if (object.isIndirect()) changed_[object.getObjGen()] = object;
}

// New indirect objects reachable from `object` without passing through
// another indirect object, in the order they are found.
void IncrementalUpdate::FindNew(QPDFObjectHandle object, std::set<QPDFObjGen>* queued,
                                std::vector<QPDFObjectHandle>* order) {
    auto visit = [&](QPDFObjectHandle item, auto&& self) -> void {
        if (item.isIndirect()) {
            if (!original_.count(item.getObjectID()) && !changed_.count(item.getObjGen()) &&
                queued->insert(item.getObjGen()).second) {
                order->push_back(item);
            }
            return;
        }
        if (item.isArray()) {
            for (int i = 0; i < item.getArrayNItems(); ++i) self(item.getArrayItem(i), self);
        } else if (item.isDictionary()) {
            for (const std::string& key : item.getKeys()) self(item.getKey(key), self);
        }
    };
    QPDFObjectHandle content = object.isStream() ? object.getDict() : object;
    if (content.isArray()) {
        for (int i = 0; i < content.getArrayNItems(); ++i) visit(content.getArrayItem(i), visit);
    } else if (content.isDictionary()) {
        for (const std::string& key : content.getKeys()) visit(content.getKey(key), visit);
    }
}

std::string IncrementalUpdate::ObjectText(QPDFObjectHandle object) {
    std::string body;
    std::string data;
    if (object.isStream()) {
        QPDFObjectHandle dict = object.getDict().shallowCopy();
        std::shared_ptr<Buffer> raw = object.getRawStreamData();
        data.assign(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize());
        dict.replaceKey("/Length", QPDFObjectHandle::newInteger(static_cast<long long>(data.size())));
        body = dict.unparse();
    } else {
        body = object.unparseResolved();
    }
    if (auto keys = appended_.find(object.getObjGen()); keys != appended_.end()) {
        const size_t close = body.rfind(">>");
        if (close != std::string::npos) body.insert(close, keys->second + " ");
    }
    std::string text = std::to_string(object.getObjectID()) + " " + std::to_string(object.getGeneration()) +
                       " obj\n" + body;
    if (object.isStream()) text += "\nstream\n" + data + "\nendstream";
    return text + "\nendobj\n";
}

UpdateSection IncrementalUpdate::Write() {
    std::vector<QPDFObjectHandle> order;
    std::set<QPDFObjGen> queued;
    for (auto& [objGen, object] : changed_) order.push_back(object);
    for (size_t i = 0; i < order.size(); ++i) FindNew(order[i], &queued, &order);

    UpdateSection section;
    std::string& out = section.bytes;
    if (!endsWithNewline_) out += "\n";
    std::map<int, std::pair<int, int64_t>> entries;  // id -> generation, offset
    int size = 0;
    for (QPDFObjectHandle& object : order) {
        section.objectAt[object.getObjGen()] = out.size();
        entries[object.getObjectID()] = {object.getGeneration(), fileSize_ + static_cast<int64_t>(out.size())};
        size = std::max(size, object.getObjectID() + 1);
        out += ObjectText(object);
    }
    QPDFObjectHandle trailer = pdf_.getTrailer();
    if (trailer.getKey("/Size").isInteger()) size = std::max<int>(size, static_cast<int>(trailer.getKey("/Size").getIntValue()));

    const int64_t xrefAt = fileSize_ + static_cast<int64_t>(out.size());
    out += "xref\n";
    for (auto it = entries.begin(); it != entries.end();) {
        auto end = it;
        int next = it->first;
        while (end != entries.end() && end->first == next) {
            ++end;
            ++next;
        }
        out += std::to_string(it->first) + " " + std::to_string(next - it->first) + "\n";
        for (; it != end; ++it) {
            char line[24];
            std::snprintf(line, sizeof line, "%010lld %05d n \n", static_cast<long long>(it->second.second),
                          it->second.first);
            out += line;
        }
    }
    QPDFObjectHandle next = QPDFObjectHandle::newDictionary();
    next.replaceKey("/Size", QPDFObjectHandle::newInteger(size));
    for (const char* key : {"/Root", "/Info", "/ID"}) {
        if (trailer.hasKey(key)) next.replaceKey(key, trailer.getKey(key));
    }
    next.replaceKey("/Prev", QPDFObjectHandle::newInteger(previous_));
    out += "trailer\n" + next.unparse() + "\nstartxref\n" + std::to_string(xrefAt) + "\n%%EOF\n";
    return section;
}

}  // namespace pdfhost
