// The program's ten event kinds, and the plain result that a worker reports
// under one of them. Results travel through EventTargetHandler's one queue
// and are handed to their target on the thread that delivers them; nothing
// here knows a window.
#pragma once

#include <memory>
#include <string>
#include <utility>

// The kinds keep their fixed values in this order; they are only used inside
// the process.
using EventKind = int;
inline constexpr EventKind EVT_CLIENT_EXECUTER_RESPONSE = 10000;
inline constexpr EventKind EVT_CLIENT_SOCKET_MESSAGE = 10001;
inline constexpr EventKind EVT_CLIENT_SOCKET_CLOSED = 10002;
inline constexpr EventKind EVT_CLIENT_SOCKET_CONNECT_FAILED = 10003;
inline constexpr EventKind EVT_BACKGROUND_OPERATIONS = 10004;
inline constexpr EventKind EVT_MANIFEST_FETCHER_RESPONSE = 10005;
inline constexpr EventKind EVT_MESSAGE = 10006;
inline constexpr EventKind EVT_LOG_STATUS = 10007;
inline constexpr EventKind EVT_PCRC_RESPONSE = 10008;
inline constexpr EventKind EVT_RESOURCE_UPDATER_RESPONSE = 10009;

// What a result carries beyond its code and text (a received message). The
// event owns it until its handler takes it; an event that is dropped frees it.
class EventPayload {
public:
    virtual ~EventPayload() = default;
};

struct Event {
    EventKind kind = 0;
    // -1, except for a connection's closed and connect-failed kinds: its number.
    int id = -1;
    int code = 0;
    // A path, a message, a manifest, a session string: the bytes as they came.
    std::string text;
    // The producer, only ever compared, never dereferenced.
    const void* producer = nullptr;
    std::unique_ptr<EventPayload> payload;

    // The payload when it is a T, now owned by the caller; else empty.
    template <class T>
    std::unique_ptr<T> TakePayload() {
        if (!dynamic_cast<T*>(payload.get())) return nullptr;
        return std::unique_ptr<T>(static_cast<T*>(payload.release()));
    }
};

// Whatever receives results: registers with EventTargetHandler and gets each
// event addressed to its id, one at a time, on the delivering thread.
class EventTarget {
public:
    virtual void OnEvent(Event& event) = 0;

protected:
    ~EventTarget() = default;
};
