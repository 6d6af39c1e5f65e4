// The two outside controls the handler hosts for one callback each: thin
// wrappers that only forward to the control by dispatch id. A failed call
// raises HandlerError, which the callback's error report catches.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/pad_ids.h"

namespace penvoss {

namespace pad = orvo::pad;

class HostedControl {
public:
    // Null when the control cannot be created (not installed, refused).
    static std::unique_ptr<HostedControl> Create(const std::string& clsid);

    void Put(orvo::com::DispId id, orvo::com::Variant value);
    orvo::com::Variant Get(orvo::com::DispId id);
    orvo::com::Variant Call(orvo::com::DispId id, std::vector<orvo::com::Variant> args = {});

private:
    explicit HostedControl(std::shared_ptr<orvo::com::DispatchObject> object) : object_(std::move(object)) {}
    orvo::com::Variant Invoke(orvo::com::DispId id, unsigned kind, std::vector<orvo::com::Variant> args);
    std::shared_ptr<orvo::com::DispatchObject> object_;
};

// The pad maker's signature-capture control.
class CPenvossPdf {
public:
    static std::unique_ptr<CPenvossPdf> Create();
    void SetFieldName(const std::string& name) { control_->Call(pad::capture::kSetFieldName, {orvo::com::Variant::BStr(name)}); }
    bool RunCapture() { return control_->Call(pad::capture::kRun).IsTrue(); }
    std::string Signature() { return control_->Call(pad::capture::kSignature).bstr(); }
    std::string Reason() { return control_->Call(pad::capture::kReason).bstr(); }
    std::string FurtherText() { return control_->Call(pad::capture::kFurtherText).bstr(); }

private:
    std::unique_ptr<HostedControl> control_;
};

// The signature-pad control.
class CQuillet {
public:
    static std::unique_ptr<CQuillet> Create();
    void PutShort(orvo::com::DispId id, int value) { control_->Put(id, orvo::com::Variant::I2(static_cast<int16_t>(value))); }
    void PutLong(orvo::com::DispId id, int32_t value) { control_->Put(id, orvo::com::Variant::I4(value)); }
    void PutBool(orvo::com::DispId id, bool value) { control_->Put(id, orvo::com::Variant::Bool(value)); }
    void PutString(orvo::com::DispId id, const std::string& text) { control_->Put(id, orvo::com::Variant::BStr(text)); }
    std::string GetString(orvo::com::DispId id) { return control_->Get(id).bstr(); }
    int KeyCheck() { return control_->Call(pad::kKeyCheck).i2(); }
    std::string PadText() { return control_->Call(pad::kPadText).bstr(); }
    std::string Image();

private:
    std::unique_ptr<HostedControl> control_;
};

}  // namespace penvoss
