/*
 * Reads and writes one named stream of a compound file through the gsf library reached by Gsf().
 * OpenCompoundStream opens the file and finds the stream. It returns a CompoundStream, which owns
 * the three object references and answers StoredBytes reads. WriteCompoundFile creates a compound
 * file with one child stream, wraps that stream in an ArchiveWriter and lets the caller's function
 * fill it. Unref releases references on every early return.
 */
#include "scanner/core/compound_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "scanner/core/gsf_library.h"

namespace imbrel {

const char kCompoundSignature[8] = {'\xD0', '\xCF', '\x11', '\xE0', '\xA1', '\xB1', '\x1A', '\xE1'};

namespace {

// Drops its object reference at scope exit unless object was set to null to pass ownership on.
template <typename T>
struct Unref {
    T* object;
    ~Unref() {
        if (object) g_object_unref(object);
    }
};

void SetError(std::string* error, const std::string& text) {
    // A null error pointer means the caller wants no message.
    if (error) *error = text;
}

}  // namespace

bool HasCompoundSignature(const std::string& firstBytes) {
    return firstBytes.size() >= 8 && std::memcmp(firstBytes.data(), kCompoundSignature, 8) == 0;
}

namespace {

// One stream of a compound file; libgsf's objects are not shared between
// threads, so every read holds the lock.
class CompoundStream : public StoredBytes {
public:
    CompoundStream(GsfInput* file, GsfInfile* infile, GsfInput* stream)
        : file_(file), infile_(infile), stream_(stream), size_(static_cast<uint64_t>(Gsf()->gsf_input_size(stream))) {}
    ~CompoundStream() override {
        g_object_unref(stream_);
        g_object_unref(infile_);
        g_object_unref(file_);
    }
    // Taken once at construction; Read clamps lengths against it.
    uint64_t Size() const override { return size_; }
    bool Read(uint64_t offset, size_t length, std::string* out) const override {
        out->clear();
        // An offset past the end fails; a read reaching past the end is shortened, so an offset
        // equal to size returns empty and true.
        if (offset > size_) return false;
        if (length > size_ - offset) length = static_cast<size_t>(size_ - offset);
        std::lock_guard lock(mutex_);
        // Seek and read share the stream's position, which is why both run under the lock.
        if (Gsf()->gsf_input_seek(stream_, static_cast<gsf_off_t>(offset), G_SEEK_SET)) return false;
        out->resize(length);
        if (length > 0 && !Gsf()->gsf_input_read(stream_, length, reinterpret_cast<guint8*>(out->data()))) {
            out->clear();
            return false;
        }
        return true;
    }

private:
    GsfInput* file_;
    GsfInfile* infile_;
    GsfInput* stream_;
    uint64_t size_;
    mutable std::mutex mutex_;
};

}  // namespace

std::shared_ptr<const StoredBytes> OpenCompoundStream(int fd, const std::string& name, std::string* error) {
    if (!Gsf()) {
        // Closed here on this failure, since no stream will hold the descriptor.
        close(fd);
        SetError(error, std::string("the compound-file library (") + GsfName() + ") cannot be loaded");
        return nullptr;
    }
    FILE* file = fdopen(fd, "rb");
    if (!file) {
        close(fd);
        SetError(error, "cannot read the file");
        return nullptr;
    }
    struct stat st {};
    fstat(fd, &st);
    Unref<GsfInput> input{Gsf()->gsf_input_stdio_new_FILE("document", file, FALSE)};
    if (!input.object) {
        fclose(file);
        SetError(error, "cannot read the file");
        return nullptr;
    }
    GError* gerror = nullptr;
    Unref<GsfInfile> infile{Gsf()->gsf_infile_msole_new(input.object, &gerror)};
    if (!infile.object) {
        SetError(error, gerror ? gerror->message : "not a compound file");
        if (gerror) g_error_free(gerror);
        return nullptr;
    }
    Unref<GsfInput> child{Gsf()->gsf_infile_child_by_name(infile.object, name.c_str())};
    if (!child.object) {
        SetError(error, "the compound file has no stream " + name);
        return nullptr;
    }
    gsf_off_t size = Gsf()->gsf_input_size(child.object);
    // A stream claiming a negative size or more bytes than the whole file is refused before any
    // read.
    if (size < 0 || size > st.st_size) {
        SetError(error, "the stream " + name + " is damaged");
        return nullptr;
    }
    auto stream = std::make_shared<CompoundStream>(input.object, infile.object, child.object);
    // Cleared so the Unref guards leave the references now owned by the stream.
    input.object = nullptr;
    infile.object = nullptr;
    child.object = nullptr;
    return stream;
}

bool WriteCompoundFile(int fd, const std::string& name, const std::function<bool(ArchiveWriter&)>& write) {
    if (!Gsf()) return false;
    // stdio gets a duplicate, so closing the FILE leaves the caller's descriptor open.
    const int own = dup(fd);
    FILE* file = own >= 0 ? fdopen(own, "wb") : nullptr;
    if (!file) {
        if (own >= 0) close(own);
        return false;
    }
    Unref<GsfOutput> sink{Gsf()->gsf_output_stdio_new_FILE("document", file, FALSE)};
    if (!sink.object) {
        fclose(file);
        return false;
    }
    bool ok = false;
    {
        Unref<GsfOutfile> outfile{Gsf()->gsf_outfile_msole_new(sink.object)};
        // No child when the compound file could not be created, and ok then stays false.
        Unref<GsfOutput> child{outfile.object ? Gsf()->gsf_outfile_new_child(outfile.object, name.c_str(), FALSE) : nullptr};
        if (child.object) {
            ArchiveWriter out([&](const char* data, size_t size) {
                return Gsf()->gsf_output_write(child.object, size, reinterpret_cast<const guint8*>(data)) != FALSE;
            });
            ok = write(out);
            // Both closes run even after a failed write, and any failure makes the result false.
            ok = Gsf()->gsf_output_close(child.object) && ok;
            ok = Gsf()->gsf_output_close(reinterpret_cast<GsfOutput*>(outfile.object)) && ok;
        }
    }
    // The compound file closes its sink when it is closed itself; this
    // flushes and closes the stdio stream when it did not get that far.
    if (!Gsf()->gsf_output_is_closed(sink.object)) ok = Gsf()->gsf_output_close(sink.object) && ok;
    return ok;
}

}  // namespace imbrel
