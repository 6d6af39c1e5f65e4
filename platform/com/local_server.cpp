/*
 * Runs a dispatch object in a separate process and reaches it over a Unix socket pair. On the
 * container side a Proxy encodes GetIDsOfNames and Invoke into wire frames, sends them through a
 * Channel shared by every proxy for that process, and decodes each reply. On the server side,
 * ServeObject reads one frame at a time, looks up the target by handle in ServedObjects, calls it,
 * and writes the answer. Handles are counted once per proxy. A release frame gets no answer, and
 * serving ends when the last handle is released.
 */
#include "platform/com/local_server.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>

#include "platform/com/dispatch_wire.h"
#include "platform/winapi/process.h"

namespace orvo::com {

namespace {

// Every request starts with one of these bytes followed by a U32 handle.
enum Op : uint8_t { kOpGetIds = 1, kOpInvoke = 2, kOpRelease = 3 };
// Sent before each argument. The server rebuilds a reference argument as ByRef, with kAnyRef
// selecting the any-type form.
enum RefKind : uint8_t { kByValue = 0, kTypedRef = 1, kAnyRef = 2 };

// Every request names the object it is for: 1 is the object the process
// was started for, others are objects its calls handed out (0: none).
constexpr uint32_t kRootHandle = 1;

// One server process and the socket to it, shared by the proxies of every
// object it serves; the process ends when the last of them is released.
class Channel {
public:
    Channel(int fd, int pid) : fd_(fd), pid_(pid) {}
    // Closing the socket first makes the server's read see end of stream, so it leaves its loop
    // and exits before the wait begins.
    ~Channel() {
        if (fd_ >= 0) close(fd_);
        // The server ends when its objects are released or the socket
        // closes; one that does not is ended here, so no process outlives
        // its objects.
        if (process::Wait(pid_, 5000).status == process::WaitStatus::TimedOut) {
            process::Terminate(pid_);
            process::Wait(pid_, 5000);
        }
    }

    int pid() const { return pid_; }

    // Requests and replies alternate strictly on one stream. After any send or receive failure the
    // channel is marked dead, so later calls fail at once.
    bool Call(const std::string& request, std::string* reply) {
        if (fd_ < 0 || dead_) return false;
        if (!wire::SendFrame(fd_, request) || !wire::ReceiveFrame(fd_, reply)) {
            dead_ = true;
            return false;
        }
        return true;
    }
    // Sends without reading, because the server never answers a release. Reading here would take
    // the next call's reply out of order.
    void Release(uint32_t handle) {
        if (fd_ < 0 || dead_) return;
        wire::Writer request;
        request.U8(kOpRelease);
        request.U32(handle);
        if (!wire::SendFrame(fd_, request.bytes())) dead_ = true;
    }

private:
    int fd_;
    int pid_;
    bool dead_ = false;
};

class Proxy : public DispatchObject {
public:
    // Each proxy shares ownership of the channel, so the socket and process stay alive while any
    // proxy for them exists.
    Proxy(std::shared_ptr<Channel> channel, uint32_t handle) : channel_(std::move(channel)), handle_(handle) {}
    ~Proxy() override { channel_->Release(handle_); }

    int pid() const { return channel_->pid(); }

    // The reply is the result code and then the id. A short or unreadable reply counts as a dead
    // server, and the id is stored only when the caller gave a pointer.
    HResult GetIDsOfNames(const std::string& name, DispId* id) const override {
        wire::Writer request;
        request.U8(kOpGetIds);
        request.U32(handle_);
        request.Text(name);
        std::string reply;
        if (!channel_->Call(request.bytes(), &reply)) return kServerDied;
        wire::Reader in(reply);
        int32_t hr = 0;
        int32_t found = kDispIdUnknown;
        if (!in.I32(&hr) || !in.I32(&found)) return kServerDied;
        if (id) *id = found;
        return hr;
    }

    // The request carries the handle, id, kind, argument count, and then a reference-kind byte and
    // value for each argument. The reply carries the result code, result value, exception fields,
    // a count of written-back values, those values, and an object handle.
    HResult Invoke(DispId id, unsigned kind, std::vector<Variant>& args, Variant* result,
                   ExceptionInfo* error) override {
        wire::Writer request;
        request.U8(kOpInvoke);
        request.U32(handle_);
        request.U32(static_cast<uint32_t>(id));
        request.U32(kind);
        request.U32(static_cast<uint32_t>(args.size()));
        for (const Variant& arg : args) {
            request.U8(!arg.IsByRef() ? kByValue : arg.IsAnyTypeRef() ? kAnyRef : kTypedRef);
            request.Value(arg);
        }
        std::string reply;
        if (!channel_->Call(request.bytes(), &reply)) return kServerDied;
        wire::Reader in(reply);
        int32_t hr = 0;
        Variant value;
        ExceptionInfo info;
        uint32_t refs = 0;
        if (!in.I32(&hr) || !in.Value(&value) || !in.I32(&info.code) || !in.Text(&info.source) ||
            !in.Text(&info.description) || !in.I32(&info.badArgument) || !in.U32(&refs)) {
            return kServerDied;
        }
        // Written-back values arrive in argument order, one for each reference argument. For
        // arguments [value, ref, ref], refs is 2 and the two values go to the second and third
        // arguments. Fewer values than reference arguments counts as a dead server.
        for (Variant& arg : args) {
            if (!arg.IsByRef()) continue;
            Variant written;
            if (refs-- == 0 || !in.Value(&written)) return kServerDied;
            arg.SetByRef(written);
        }
        uint32_t object = 0;
        if (!in.U32(&object)) return kServerDied;
        // The value carried the object as null, so a nonzero handle replaces it with a new proxy
        // on the same channel.
        if (object != 0) value = Variant::Dispatch(std::make_shared<Proxy>(channel_, object));
        // The caller's result and error are written only after the whole reply has parsed.
        if (result) *result = value;
        if (error) *error = info;
        return hr;
    }

private:
    std::shared_ptr<Channel> channel_;
    uint32_t handle_;
};

// The server's side: the objects it has handed out, each counted once per
// proxy the container holds.
class ServedObjects {
public:
    // The root starts with a count of one, for the proxy CreateLocalServerObject returns.
    explicit ServedObjects(std::shared_ptr<DispatchObject> root) { entries_[kRootHandle] = {std::move(root), 1}; }

    DispatchObject* Find(uint32_t handle) const {
        auto found = entries_.find(handle);
        return found == entries_.end() ? nullptr : found->second.object.get();
    }
    // Looks up an existing entry by pointer identity. An object handed out twice keeps one handle
    // with a count of 2, matching the two proxies that each release it once. New handles start at
    // 2 and only grow, so a handle is never reused.
    uint32_t HandOut(const std::shared_ptr<DispatchObject>& object) {
        for (auto& [handle, entry] : entries_) {
            if (entry.object == object) {
                ++entry.proxies;
                return handle;
            }
        }
        entries_[next_] = {object, 1};
        return next_++;
    }
    // An unknown handle is ignored. Erasing the entry at zero drops the server's reference to the
    // object.
    void Release(uint32_t handle) {
        auto found = entries_.find(handle);
        if (found != entries_.end() && --found->second.proxies == 0) entries_.erase(found);
    }
    bool Empty() const { return entries_.empty(); }

private:
    struct Entry {
        std::shared_ptr<DispatchObject> object;
        int proxies = 0;
    };
    std::map<uint32_t, Entry> entries_;
    uint32_t next_ = kRootHandle + 1;
};

}  // namespace

HResult CreateLocalServerObject(const std::vector<std::string>& argv, const std::string& clsid,
                                std::shared_ptr<DispatchObject>* object) {
    // Cleared first, so every failure leaves the caller with null.
    object->reset();
    if (argv.empty()) return kModuleNotFound;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return kOutOfMemory;
    process::StartOptions options;
    options.argv = argv;
    if (!clsid.empty()) {
        options.argv.push_back("-Embedding");
        options.argv.push_back(clsid);
    }
    options.makeExecutable = false;
    // The server reads its requests on stdin and answers on stdout.
    options.stdinFd = pair[1];
    options.stdoutFd = pair[1];
    const process::StartResult started = process::Start(options);
    // The parent's copy of the server's end is closed whether or not the start succeeded. Only the
    // server then holds it, so the container sees end of stream when the server exits.
    close(pair[1]);
    if (!started.ok()) {
        close(pair[0]);
        return kModuleNotFound;
    }
    *object = std::make_shared<Proxy>(std::make_shared<Channel>(pair[0], started.pid), kRootHandle);
    return kOk;
}

// Any object that is not a Proxy answers 0.
int LocalServerPid(const DispatchObject& object) {
    const Proxy* proxy = dynamic_cast<const Proxy*>(&object);
    return proxy ? proxy->pid() : 0;
}

namespace {
// A function-local static shared by SetServeWait and ServeObject.
std::function<void(int)>& ServeWait() {
    static std::function<void(int)> wait;
    return wait;
}
}  // namespace

void SetServeWait(std::function<void(int fd)> wait) { ServeWait() = std::move(wait); }

// SIGPIPE is ignored so that writing to a container that has gone away makes SendFrame fail
// instead of killing the process. The exit code is 0 when everything is released or the container
// closes, 1 when an answer cannot be sent, and 2 for a malformed request, an unknown handle or an
// unknown operation.
int ServeObject(const std::shared_ptr<DispatchObject>& object, int fd) {
    signal(SIGPIPE, SIG_IGN);
    ServedObjects objects(object);
    std::string frame;
    for (;;) {
        if (ServeWait()) ServeWait()(fd);
        if (!wire::ReceiveFrame(fd, &frame)) break;
        wire::Reader in(frame);
        wire::Writer out;
        uint8_t op = 0;
        uint32_t handle = 0;
        if (!in.U8(&op) || !in.U32(&handle)) return 2;
        if (op == kOpRelease) {
            objects.Release(handle);
            if (objects.Empty()) return 0;
            continue;  // a release has no answer
        }
        DispatchObject* target = objects.Find(handle);
        if (!target) return 2;
        if (op == kOpGetIds) {
            std::string name;
            if (!in.Text(&name)) return 2;
            DispId id = kDispIdUnknown;
            out.U32(static_cast<uint32_t>(target->GetIDsOfNames(name, &id)));
            out.U32(static_cast<uint32_t>(id));
        } else if (op == kOpInvoke) {
            uint32_t id = 0;
            uint32_t kind = 0;
            uint32_t count = 0;
            // Caps the argument count before sizing any vector.
            if (!in.U32(&id) || !in.U32(&kind) || !in.U32(&count) || count > 1024) return 2;
            // The referenced values live here for the call; the callee writes them.
            std::vector<Variant> held(count);
            std::vector<uint8_t> refKinds(count);
            std::vector<Variant> args;
            for (uint32_t i = 0; i < count; ++i) {
                // Rejects a reference kind above kAnyRef, and all values are read before any
                // argument is built.
                if (!in.U8(&refKinds[i]) || refKinds[i] > kAnyRef || !in.Value(&held[i])) return 2;
            }
            for (uint32_t i = 0; i < count; ++i) {
                // References point into held, which is sized once and never grows, so the pointers
                // stay valid through Invoke and the write-back below.
                args.push_back(refKinds[i] == kByValue ? held[i] : Variant::ByRef(&held[i], refKinds[i] == kAnyRef));
            }
            Variant result;
            ExceptionInfo info;
            HResult hr = target->Invoke(static_cast<DispId>(id), kind, args, &result, &info);
            out.U32(static_cast<uint32_t>(hr));
            out.Value(result);
            out.U32(static_cast<uint32_t>(info.code));
            out.Text(info.source);
            out.Text(info.description);
            out.U32(static_cast<uint32_t>(info.badArgument));
            uint32_t refs = 0;
            for (uint8_t kindOfRef : refKinds) refs += kindOfRef != kByValue;
            out.U32(refs);
            // Written in argument order, matching the container's loop over its reference
            // arguments.
            for (uint32_t i = 0; i < count; ++i) {
                if (refKinds[i] != kByValue) out.Value(held[i]);
            }
            // An object result stays here; the container gets a proxy for it.
            const Variant plain = result.Dereferenced();
            // Dereferencing lets a reference to an object also be handed out, while a null object
            // sends 0. Each handed-out result adds one count, for the one proxy the container
            // makes from it.
            out.U32(plain.type() == VarType::Dispatch && plain.dispatch() ? objects.HandOut(plain.dispatch()) : 0);
        } else {
            return 2;
        }
        if (!wire::SendFrame(fd, out.bytes())) return 1;
    }
    return 0;
}

}  // namespace orvo::com
