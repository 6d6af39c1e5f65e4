// An incremental update of a PDF file, as a viewer saves a signature: the
// objects a change touched and the new objects they lead to, appended after
// the file's last byte with their own cross-reference section and a trailer
// whose /Prev points back to the file's. The file's bytes stay as they are,
// so every signature made over them still covers them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

namespace pdfhost {

// The section written, from the original file's end.
struct UpdateSection {
    std::string bytes;
    // Where each written object begins in `bytes`.
    std::map<QPDFObjGen, size_t> objectAt;
};

class IncrementalUpdate {
public:
    // Nothing, with the reason, when the file (open as `fd`, `fileSize`
    // bytes) cannot take an update: it is encrypted, or qpdf had to repair
    // it (its cross-references are not to be built on), or reading every
    // object and the page tree met damage.
    static std::unique_ptr<IncrementalUpdate> Begin(QPDF& pdf, int fd, int64_t fileSize, std::string* why);

    // An object of the file whose content was changed. A direct object
    // belongs to the indirect object that holds it: name that one.
    void Changed(QPDFObjectHandle object);
    // Keys written at the end of an object's dictionary, as they stand.
    void AppendKeys(QPDFObjGen object, std::string keys) { appended_[object] = std::move(keys); }

    // What qpdf said while the change was made (a check box it could not
    // draw, ...): the file was read whole before, so these are no damage;
    // the written update is read back before it counts.
    std::vector<std::string> TakeNotes();
    // The update, its cross-references in the form the file's last section
    // has: a table, or a cross-reference stream (which readers of such a
    // file may need: a table cannot point back to a stream for all of them).
    UpdateSection Write();

private:
    struct Origin {
        int64_t header = 0;        // bytes before "%PDF-": the file's offsets count from there, as qpdf reads them
        int64_t previous = 0;      // the last section's offset, as the file says it
        bool previousIsStream = false;
        bool endsWithNewline = true;
    };
    IncrementalUpdate(QPDF& pdf, int64_t fileSize, const Origin& origin);
    // False, with the reason, when reading the file met damage.
    bool StillSound(std::string* why) const;
    std::string ObjectText(QPDFObjectHandle object);
    void FindNew(QPDFObjectHandle object, std::set<QPDFObjGen>* queued, std::vector<QPDFObjectHandle>* order);
    void WriteTable(const std::map<int, std::pair<int, int64_t>>& entries, int size, int64_t xrefStream,
                    std::string* out) const;
    // The update's trailer entries; with `xrefStream` >= 0 naming a stream
    // of the update that maps objects kept in object streams.
    QPDFObjectHandle TrailerKeys(int size, int64_t xrefStream) const;

    QPDF& pdf_;
    int64_t fileSize_;
    Origin origin_;
    std::set<int> original_;
    std::map<QPDFObjGen, QPDFObjectHandle> changed_;
    std::map<QPDFObjGen, std::string> appended_;
};

}  // namespace pdfhost
