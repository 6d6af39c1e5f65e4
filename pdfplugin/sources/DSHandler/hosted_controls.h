// The two outside controls the handler hosts for one callback each: thin
// wrappers that only forward to the control by dispatch id. A failed call
// raises HandlerError, which the callback's error report catches.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/com/dispatch_client.h"
#include "platform/com/pad_ids.h"

namespace penvoss {

namespace pad = orvo::pad;

// The call's result; HandlerError when the control refused it.
orvo::com::Variant Checked(orvo::com::DispId id, orvo::com::CallResult result);

// The pad maker's signature-capture control.
class CPenvossPdf {
public:
    static std::unique_ptr<CPenvossPdf> Create();
    void SetFieldName(const std::string& name) { Call(pad::capture::kSetFieldName, {orvo::com::Variant::BStr(name)}); }
    bool RunCapture() { return Call(pad::capture::kRunCapture).IsTrue(); }
    std::string Signature() { return Call(pad::capture::kSignature).bstr(); }
    std::string Reason() { return Call(pad::capture::kReason).bstr(); }
    std::string FurtherText() { return Call(pad::capture::kFurtherText).bstr(); }

private:
    orvo::com::Variant Call(orvo::com::DispId id, std::vector<orvo::com::Variant> args = {}) {
        return Checked(id, control_.Call(id, std::move(args)));
    }
    orvo::com::DispatchClient control_;
};

// The signature-pad control.
class CQuillet {
public:
    static std::unique_ptr<CQuillet> Create();
    void PutShort(orvo::com::DispId id, int value) { Put(id, orvo::com::Variant::I2(static_cast<int16_t>(value))); }
    void PutLong(orvo::com::DispId id, int32_t value) { Put(id, orvo::com::Variant::I4(value)); }
    void PutBool(orvo::com::DispId id, bool value) { Put(id, orvo::com::Variant::Bool(value)); }
    void PutString(orvo::com::DispId id, const std::string& text) { Put(id, orvo::com::Variant::BStr(text)); }
    std::string GetString(orvo::com::DispId id) { return Checked(id, control_.Get(id)).bstr(); }
    int KeyCheck() { return Checked(pad::kKeyCheck, control_.Call(pad::kKeyCheck)).i2(); }
    std::string PadText() { return Checked(pad::kPadText, control_.Call(pad::kPadText)).bstr(); }
    std::string Image();

private:
    void Put(orvo::com::DispId id, orvo::com::Variant value) { Checked(id, control_.Put(id, std::move(value))); }
    orvo::com::DispatchClient control_;
};

}  // namespace penvoss
