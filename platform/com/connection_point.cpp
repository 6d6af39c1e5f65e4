#include "platform/com/connection_point.h"

#include <algorithm>

namespace orvo::com {

EventSink::~EventSink() = default;

HResult ConnectionPoint::Advise(std::shared_ptr<EventSink> sink, uint32_t* cookie) {
    if (!sink || !cookie) return kPointer;
    *cookie = nextCookie_++;
    sinks_.push_back(Connection{*cookie, std::move(sink)});
    return kOk;
}

HResult ConnectionPoint::Unadvise(uint32_t cookie) {
    auto it = std::find_if(sinks_.begin(), sinks_.end(), [cookie](const Connection& c) { return c.cookie == cookie; });
    if (it == sinks_.end()) return kNoConnection;
    sinks_.erase(it);
    return kOk;
}

void ConnectionPoint::Fire(DispId id, std::vector<Variant> args) {
    std::string name;
    for (const MemberInfo& event : events_) {
        if (event.id == id) name = event.name;
    }
    // Sinks may unadvise while we call them: walk a snapshot of the cookies
    // and skip any that are gone by the time their turn comes.
    std::vector<uint32_t> cookies;
    cookies.reserve(sinks_.size());
    for (const Connection& c : sinks_) cookies.push_back(c.cookie);
    for (uint32_t cookie : cookies) {
        auto it = std::find_if(sinks_.begin(), sinks_.end(), [cookie](const Connection& c) { return c.cookie == cookie; });
        if (it == sinks_.end()) continue;
        std::shared_ptr<EventSink> sink = it->sink;  // alive for the call even if unadvised during it
        sink->OnEvent(id, name, args);
    }
}

}  // namespace orvo::com
