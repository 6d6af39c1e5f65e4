// The status texts a piece of the control reports, kept in order.
#pragma once

#include <string>
#include <vector>

#include "controls/signing/logic/nimbrex_status.h"

namespace nimbrex::test {

class RecordingStatus : public StatusReport {
public:
    void Report(const std::string& text) override { texts.push_back(text); }
    bool DebugEnabled() const override { return debug; }

    std::vector<std::string> texts;
    bool debug = false;
};

}  // namespace nimbrex::test
