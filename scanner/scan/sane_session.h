// The scanner session over SANE. The library is initialised by the
// session's first call and left when it is destroyed, so a session reads
// the SANE configuration (SANE_CONFIG_DIR) of its time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "scanner/core/scan_session.h"

namespace imbrel {

class SaneSession : public ScanSession {
public:
    SaneSession();
    ~SaneSession() override;

    bool IsAvailable() override;
    bool EnumSources(std::vector<std::string>* names, int* result) override;
    bool SetProperties(const ScanProperties& properties) override;
    int Acquire(bool showDriverUi, const std::function<bool(PageImage&&)>& perImage) override;
    void CloseSession() override;

    // Device names with their vendor and model, for the selection dialog.
    std::vector<std::pair<std::string, std::string>> DeviceList();

private:
    bool Initialised();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace imbrel
