#include "tools/pdfhost/incremental_update.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>
#include <string>

#include "tools/pdfhost/file_source.h"

namespace pdfhost {

namespace {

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
    origin.header = HeaderOffset(fd);
    const std::string tail = BytesAt(fd, std::max<int64_t>(0, fileSize - 1), std::min<int64_t>(fileSize, 1));
    const auto previous = FindStartXref(fd, fileSize);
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

std::vector<std::string> IncrementalUpdate::TakeNotes() {
    std::vector<std::string> notes;
    for (const QPDFExc& warning : pdf_.getWarnings()) notes.push_back(warning.what());
    return notes;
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

QPDFObjectHandle IncrementalUpdate::TrailerKeys(int size, int64_t xrefStream) const {
    // The previous trailer's entries carry over, as an update's trailer
    // should; those that describe the previous section itself do not.
    static const std::set<std::string> kSectionKeys = {"/Prev", "/Size", "/XRefStm", "/Type", "/W", "/Index",
                                                       "/Length", "/Filter", "/DecodeParms", "/F", "/FFilter",
                                                       "/FDecodeParms", "/DL"};
    QPDFObjectHandle trailer = pdf_.getTrailer();
    QPDFObjectHandle next = QPDFObjectHandle::newDictionary();
    for (const std::string& key : trailer.getKeys()) {
        if (!kSectionKeys.count(key)) next.replaceKey(key, trailer.getKey(key));
    }
    next.replaceKey("/Size", QPDFObjectHandle::newInteger(size));
    next.replaceKey("/Prev", QPDFObjectHandle::newInteger(origin_.previous));
    if (xrefStream >= 0) next.replaceKey("/XRefStm", QPDFObjectHandle::newInteger(xrefStream));
    return next;
}

namespace {

// One row of a cross-reference stream: type 1 (offset, generation) or
// type 2 (object stream, index).
struct StreamRow {
    int type;
    int64_t second;
    int64_t third;
};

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

int BytesFor(int64_t largest) {
    int bytes = 1;
    while (bytes < 8 && (largest >> (8 * bytes)) != 0) ++bytes;
    return bytes;
}

// A cross-reference stream object numbered `id`, uncompressed, mapping
// `rows`; `dict` holds its other entries.
std::string XRefStream(int id, const std::map<int, StreamRow>& rows, QPDFObjectHandle dict) {
    int64_t largestSecond = 0;
    int64_t largestThird = 0;
    for (const auto& [number, row] : rows) {
        largestSecond = std::max(largestSecond, row.second);
        largestThird = std::max(largestThird, row.third);
    }
    const int widths[3] = {1, std::max(4, BytesFor(largestSecond)), std::max(2, BytesFor(largestThird))};
    std::string data;
    for (const auto& [number, row] : rows) {
        const int64_t fields[3] = {row.type, row.second, row.third};
        for (int field = 0; field < 3; ++field) {
            for (int shift = 8 * (widths[field] - 1); shift >= 0; shift -= 8) {
                data.push_back(static_cast<char>((fields[field] >> shift) & 0xFF));
            }
        }
    }
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XRef"));
    QPDFObjectHandle index = QPDFObjectHandle::newArray();
    for (const auto& [first, count] : Runs(rows)) {
        index.appendItem(QPDFObjectHandle::newInteger(first));
        index.appendItem(QPDFObjectHandle::newInteger(count));
    }
    dict.replaceKey("/Index", index);
    QPDFObjectHandle widthArray = QPDFObjectHandle::newArray();
    for (int width : widths) widthArray.appendItem(QPDFObjectHandle::newInteger(width));
    dict.replaceKey("/W", widthArray);
    dict.replaceKey("/Length", QPDFObjectHandle::newInteger(static_cast<long long>(data.size())));
    return std::to_string(id) + " 0 obj\n" + dict.unparse() + "\nstream\n" + data + "\nendstream\nendobj\n";
}

}  // namespace

void IncrementalUpdate::WriteTable(const std::map<int, std::pair<int, int64_t>>& entries, int size,
                                   int64_t xrefStream, std::string* out) const {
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
    *out += "trailer\n" + TrailerKeys(size, xrefStream).unparse() + "\n";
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
    auto here = [&] { return base + static_cast<int64_t>(out.size()); };
    std::map<int, std::pair<int, int64_t>> entries;  // id -> generation, offset
    int size = 0;
    for (QPDFObjectHandle& object : order) {
        section.objectAt[object.getObjGen()] = out.size();
        entries[object.getObjectID()] = {object.getGeneration(), here()};
        size = std::max(size, object.getObjectID() + 1);
        out += ObjectText(object);
    }
    QPDFObjectHandle trailer = pdf_.getTrailer();
    if (trailer.getKey("/Size").isInteger()) size = std::max<int>(size, static_cast<int>(trailer.getKey("/Size").getIntValue()));

    if (origin_.previousIsStream) {
        // A stream of its own number, the next free one, mapping itself too.
        const int id = size;
        const int64_t at = here();
        std::map<int, StreamRow> rows;
        for (const auto& [number, entry] : entries) rows[number] = {1, entry.second, entry.first};
        rows[id] = {1, at, 0};
        out += XRefStream(id, rows, TrailerKeys(size + 1, -1));
        out += "startxref\n" + std::to_string(at) + "\n%%EOF\n";
        return section;
    }
    // A table cannot map objects kept in object streams. A file that keeps
    // some there (its table's trailer names a stream for them) gets a
    // stream beside the update's table mapping those the update leaves as
    // they are: readers that look only at the last trailer's stream find
    // them there, and no object is mapped twice in one section.
    std::map<int, StreamRow> hidden;
    for (const auto& [objGen, entry] : pdf_.getXRefTable()) {
        if (entry.getType() == 2 && !entries.count(objGen.getObj())) {
            hidden[objGen.getObj()] = {2, entry.getObjStreamNumber(), entry.getObjStreamIndex()};
        }
    }
    int64_t hiddenAt = -1;
    if (!hidden.empty()) {
        const int id = size++;
        hiddenAt = here();
        entries[id] = {0, hiddenAt};
        QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
        dict.replaceKey("/Size", QPDFObjectHandle::newInteger(size));
        out += XRefStream(id, hidden, dict);
    }
    const int64_t xrefAt = here();
    WriteTable(entries, size, hiddenAt, &out);
    out += "startxref\n" + std::to_string(xrefAt) + "\n%%EOF\n";
    return section;
}

}  // namespace pdfhost
