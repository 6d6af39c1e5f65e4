// Where the control's status texts go: every notice, error and trace is
// one OnError text for the page. Traces go only while Debug is set.
#pragma once

#include <string>

namespace nimbrex {

class StatusReport {
public:
    virtual ~StatusReport() = default;
    virtual void Report(const std::string& text) = 0;
    virtual bool DebugEnabled() const = 0;

    void Trace(const std::string& text) {
        if (DebugEnabled()) Report("DEBUG: (Nimbrex Internal) " + text);
    }
};

}  // namespace nimbrex
