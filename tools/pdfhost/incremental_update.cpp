#include "tools/pdfhost/incremental_update.h"

#include <unistd.h>

#include <algorithm>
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

namespace {

std::string BytesAt(int fd, int64_t offset, int64_t count) {
    std::string bytes(static_cast<size_t>(std::max<int64_t>(count, 0)), '\0');
    const ssize_t n = pread(fd, bytes.data(), bytes.size(), offset);
    bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return bytes;
}

// "N G obj" at the start of `text`, after blanks: an object, which is what a
// cross-reference stream is; a table starts "xref".
bool StartsWithObject(const std::string& text) {
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    };
    auto digits = [&] {
        const size_t from = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        return i > from;
    };
    skipBlanks();
    if (!digits()) return false;
    skipBlanks();
    if (!digits()) return false;
    skipBlanks();
    return text.compare(i, 3, "obj") == 0;
}

}  // namespace

std::unique_ptr<IncrementalUpdate> IncrementalUpdate::Begin(QPDF& pdf, int fd, int64_t fileSize, std::string* why) {
    if (pdf.isEncrypted()) {
        *why = "the file is encrypted";
        return nullptr;
    }
    Origin origin;
    // qpdf, like other readers, takes a file's offsets from its header when
    // bytes come before it; the update's offsets count from there too.
    const size_t header = BytesAt(fd, 0, 1024).find("%PDF-");
    origin.header = header == std::string::npos ? 0 : static_cast<int64_t>(header);
    const std::string tail = BytesAt(fd, std::max<int64_t>(0, fileSize - 1024), std::min<int64_t>(fileSize, 1024));
    const auto previous = FindStartXref(tail);
    if (!previous || *previous >= fileSize - origin.header) {
        *why = "the file's end names no cross-reference section";
        return nullptr;
    }
    origin.previous = *previous;
    origin.previousIsStream = StartsWithObject(BytesAt(fd, origin.header + *previous, 64));
    origin.endsWithNewline = !tail.empty() && (tail.back() == '\n' || tail.back() == '\r');
    std::unique_ptr<IncrementalUpdate> update(new IncrementalUpdate(pdf, fileSize, origin));
    // qpdf reads an object when it is first used and reports damage there:
    // every object and the page tree are read now, before anyone is asked
    // to sign, so damage anywhere refuses the file here.
    for (QPDFObjectHandle object : pdf.getAllObjects()) object.getTypeCode();
    pdf.getAllPages();
    if (!update->StillSound(why)) return nullptr;
    return update;
}

IncrementalUpdate::IncrementalUpdate(QPDF& pdf, int64_t fileSize, const Origin& origin)
    : pdf_(pdf), fileSize_(fileSize), origin_(origin) {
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
        // An unfiltered stream is written through its token filters (qpdf
        // fills a generated field appearance in that way); others as stored.
        std::shared_ptr<Buffer> raw = dict.hasKey("/Filter") ? object.getRawStreamData()
                                                              : object.getStreamData(qpdf_dl_generalized);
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

QPDFObjectHandle IncrementalUpdate::TrailerKeys(int size) const {
    QPDFObjectHandle trailer = pdf_.getTrailer();
    QPDFObjectHandle next = QPDFObjectHandle::newDictionary();
    next.replaceKey("/Size", QPDFObjectHandle::newInteger(size));
    for (const char* key : {"/Root", "/Info", "/ID"}) {
        if (trailer.hasKey(key)) next.replaceKey(key, trailer.getKey(key));
    }
    next.replaceKey("/Prev", QPDFObjectHandle::newInteger(origin_.previous));
    return next;
}

// Runs of consecutive object numbers: first number and count.
template <class Entries>
std::vector<std::pair<int, int>> Runs(const Entries& entries) {
    std::vector<std::pair<int, int>> runs;
    for (const auto& [id, entry] : entries) {
        if (!runs.empty() && runs.back().first + runs.back().second == id) {
            ++runs.back().second;
        } else {
            runs.push_back({id, 1});
        }
    }
    return runs;
}

void IncrementalUpdate::WriteTable(const std::map<int, std::pair<int, int64_t>>& entries, int size,
                                   std::string* out) const {
    *out += "xref\n";
    auto it = entries.begin();
    for (const auto& [first, count] : Runs(entries)) {
        *out += std::to_string(first) + " " + std::to_string(count) + "\n";
        for (int i = 0; i < count; ++i, ++it) {
            char line[24];
            std::snprintf(line, sizeof line, "%010lld %05d n \n", static_cast<long long>(it->second.second),
                          it->second.first);
            *out += line;
        }
    }
    *out += "trailer\n" + TrailerKeys(size).unparse() + "\n";
}

// A cross-reference stream of its own number (`size`, the next free one)
// at `at`, uncompressed: type 1, the offset, the generation.
void IncrementalUpdate::WriteStream(std::map<int, std::pair<int, int64_t>> entries, int size, int64_t at,
                                    std::string* out) const {
    const int id = size;
    entries[id] = {0, at};
    int offsetBytes = 4;
    while (offsetBytes < 8 && (at >> (8 * offsetBytes)) != 0) ++offsetBytes;
    std::string data;
    for (const auto& [number, entry] : entries) {
        data.push_back(1);
        for (int shift = 8 * (offsetBytes - 1); shift >= 0; shift -= 8) {
            data.push_back(static_cast<char>((entry.second >> shift) & 0xFF));
        }
        data.push_back(static_cast<char>((entry.first >> 8) & 0xFF));
        data.push_back(static_cast<char>(entry.first & 0xFF));
    }
    QPDFObjectHandle dict = TrailerKeys(size + 1);
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XRef"));
    QPDFObjectHandle index = QPDFObjectHandle::newArray();
    for (const auto& [first, count] : Runs(entries)) {
        index.appendItem(QPDFObjectHandle::newInteger(first));
        index.appendItem(QPDFObjectHandle::newInteger(count));
    }
    dict.replaceKey("/Index", index);
    QPDFObjectHandle widths = QPDFObjectHandle::newArray();
    for (int width : {1, offsetBytes, 2}) widths.appendItem(QPDFObjectHandle::newInteger(width));
    dict.replaceKey("/W", widths);
    dict.replaceKey("/Length", QPDFObjectHandle::newInteger(static_cast<long long>(data.size())));
    *out += std::to_string(id) + " 0 obj\n" + dict.unparse() + "\nstream\n" + data + "\nendstream\nendobj\n";
}

UpdateSection IncrementalUpdate::Write() {
    std::vector<QPDFObjectHandle> order;
    std::set<QPDFObjGen> queued;
    for (auto& [objGen, object] : changed_) order.push_back(object);
    for (size_t i = 0; i < order.size(); ++i) FindNew(order[i], &queued, &order);

    UpdateSection section;
    std::string& out = section.bytes;
    if (!origin_.endsWithNewline) out += "\n";
    // Offsets as the file's readers count them: from its header.
    const int64_t base = fileSize_ - origin_.header;
    std::map<int, std::pair<int, int64_t>> entries;  // id -> generation, offset
    int size = 0;
    for (QPDFObjectHandle& object : order) {
        section.objectAt[object.getObjGen()] = out.size();
        entries[object.getObjectID()] = {object.getGeneration(), base + static_cast<int64_t>(out.size())};
        size = std::max(size, object.getObjectID() + 1);
        out += ObjectText(object);
    }
    QPDFObjectHandle trailer = pdf_.getTrailer();
    if (trailer.getKey("/Size").isInteger()) size = std::max<int>(size, static_cast<int>(trailer.getKey("/Size").getIntValue()));

    const int64_t xrefAt = base + static_cast<int64_t>(out.size());
    if (origin_.previousIsStream) {
        WriteStream(entries, size, xrefAt, &out);
    } else {
        WriteTable(entries, size, &out);
    }
    out += "startxref\n" + std::to_string(xrefAt) + "\n%%EOF\n";
    return section;
}

}  // namespace pdfhost
