// Events: a control fires the members of its event interface to every
// sink a container advised, in the order they were advised. A sink may
// call back into the control, and may unadvise itself or others while an
// event is being fired.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/dispatch.h"

namespace orvo::com {

class EventSink {
public:
    virtual ~EventSink();
    // `name` is the event's name in the event interface ("" if unknown).
    virtual void OnEvent(DispId id, const std::string& name, std::vector<Variant>& args) = 0;
};

class ConnectionPoint {
public:
    ConnectionPoint() = default;
    explicit ConnectionPoint(std::vector<MemberInfo> events) : events_(std::move(events)) {}

    void SetEvents(std::vector<MemberInfo> events) { events_ = std::move(events); }
    const std::vector<MemberInfo>& Events() const { return events_; }

    // Cookies count from 1 and are never reused by one connection point.
    HResult Advise(std::shared_ptr<EventSink> sink, uint32_t* cookie);
    // kNoConnection for a cookie that is not advised.
    HResult Unadvise(uint32_t cookie);
    size_t SinkCount() const { return sinks_.size(); }

    void Fire(DispId id, std::vector<Variant> args);

private:
    struct Connection {
        uint32_t cookie;
        std::shared_ptr<EventSink> sink;
    };
    std::vector<MemberInfo> events_;
    std::vector<Connection> sinks_;
    uint32_t nextCookie_ = 1;
};

}  // namespace orvo::com
