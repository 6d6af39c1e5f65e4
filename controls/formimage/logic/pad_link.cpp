#include "controls/formimage/logic/pad_link.h"

#include "platform/com/control.h"
#include "platform/com/object_loader.h"

namespace plenvo {

using orvo::com::DispId;
using orvo::com::Variant;

namespace {

class PadSink : public orvo::com::EventSink {
public:
    explicit PadSink(PadLink::EventHandler handler) : handler_(std::move(handler)) {}
    void OnEvent(DispId id, const std::string&, std::vector<Variant>&) override {
        if (handler_) handler_(id);
    }
    void Detach() { handler_ = nullptr; }

private:
    PadLink::EventHandler handler_;
};

}  // namespace

void PadLink::Create(EventHandler onEvent) {
    Release();
    if (orvo::com::CreateObject(orvo::pad::kPadClassId, &object_) != orvo::com::kOk) object_.reset();
    if (auto* control = dynamic_cast<orvo::com::Control*>(object_.get())) {
        sink_ = std::make_shared<PadSink>(std::move(onEvent));
        control->Events().Advise(sink_, &cookie_);
    }
}

void PadLink::Release() {
    if (sink_) {
        static_cast<PadSink*>(sink_.get())->Detach();
        if (auto* control = dynamic_cast<orvo::com::Control*>(object_.get())) control->Events().Unadvise(cookie_);
    }
    sink_.reset();
    object_.reset();
}

Variant PadLink::Invoke(DispId id, unsigned kind, std::vector<Variant> args) {
    if (!object_) Raise(kErrObjectRequired);
    Variant result;
    orvo::com::ExceptionInfo error;
    const orvo::com::HResult hr = object_->Invoke(id, kind, args, &result, &error);
    if (hr != orvo::com::kOk) {
        const std::string text = error.description.empty() ? "pad call " + std::to_string(id) + " failed"
                                                           : error.description;
        Raise(static_cast<int32_t>(hr & 0xFFFF), text);
    }
    return result;
}

void PadLink::PutShort(DispId id, int value) {
    Invoke(id, orvo::com::kInvokePropertyPut, {Variant::I2(static_cast<int16_t>(value))});
}
void PadLink::PutLong(DispId id, int32_t value) { Invoke(id, orvo::com::kInvokePropertyPut, {Variant::I4(value)}); }
void PadLink::PutBool(DispId id, bool value) { Invoke(id, orvo::com::kInvokePropertyPut, {Variant::Bool(value)}); }
void PadLink::PutString(DispId id, const std::string& value) {
    Invoke(id, orvo::com::kInvokePropertyPut, {Variant::BStr(value)});
}

namespace {
Variant As(const Variant& value, orvo::com::VarType type) {
    Variant out;
    if (orvo::com::ChangeType(value, type, &out) != orvo::com::kOk) Raise(kErrTypeMismatch);
    return out;
}
}  // namespace

int16_t PadLink::GetShort(DispId id) {
    return As(Invoke(id, orvo::com::kInvokePropertyGet, {}), orvo::com::VarType::I2).i2();
}
int32_t PadLink::GetLong(DispId id) {
    return As(Invoke(id, orvo::com::kInvokePropertyGet, {}), orvo::com::VarType::I4).i4();
}
bool PadLink::GetBool(DispId id) { return Invoke(id, orvo::com::kInvokePropertyGet, {}).IsTrue(); }

Variant PadLink::Call(DispId id, std::vector<Variant> args) {
    return Invoke(id, orvo::com::kInvokeMethod, std::move(args));
}

Variant PadLink::CallShorts(DispId id, std::initializer_list<int> args) {
    std::vector<Variant> values;
    for (int arg : args) values.push_back(Variant::I2(static_cast<int16_t>(arg)));
    return Call(id, std::move(values));
}

}  // namespace plenvo
