// The control's two events as the logic classes see them: user-level
// notices (onNotification) and traces (onDebugMessage).
#pragma once

#include <string>

namespace lanvik {

class LanvikEvents {
public:
    virtual ~LanvikEvents() = default;
    virtual void Notify(const std::string& message) = 0;
    virtual void Trace(const std::string& message) = 0;
};

// For callers that want neither.
class SilentEvents : public LanvikEvents {
public:
    void Notify(const std::string&) override {}
    void Trace(const std::string&) override {}
};

}  // namespace lanvik
