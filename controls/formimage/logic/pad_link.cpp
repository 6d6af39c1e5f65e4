/*
 * Wraps the pad's dispatch object so that callers use typed property and method helpers by
 * dispatch id. Create builds the object and, only when it is a Control, advises a PadSink that
 * forwards each event's dispatch id to the caller's handler. Every Put, Get and Call goes through
 * Invoke, which raises a ControlError when there is no object or the call fails. Release detaches
 * the sink before unadvising, so an event that arrives late reaches no handler.
 */
#include "controls/formimage/logic/pad_link.h"

#include "platform/com/control.h"

namespace plenvo {

using orvo::com::DispId;
using orvo::com::Variant;

namespace {

class PadSink : public orvo::com::EventSink {
public:
    explicit PadSink(PadLink::EventHandler handler) : handler_(std::move(handler)) {}
    void OnEvent(DispId id, const std::string&, std::vector<Variant>&) override {
        // The handler is null after Detach, so events that still arrive during or after Release
        // are dropped.
        if (handler_) handler_(id);
    }
    void Detach() { handler_ = nullptr; }

private:
    PadLink::EventHandler handler_;
};

}  // namespace

void PadLink::Create(EventHandler onEvent) {
    // Releasing first means a second Create does not leave the previous sink advised on the old
    // object.
    Release();
    pad_ = orvo::com::DispatchClient::Create(orvo::pad::kPadClassId);
    // Only a Control has an event point; for any other object there is no sink, but property and
    // method calls still work.
    if (auto* control = dynamic_cast<orvo::com::Control*>(pad_.Object().get())) {
        sink_ = std::make_shared<PadSink>(std::move(onEvent));
        control->Events().Advise(sink_, &cookie_);
    }
}

void PadLink::Release() {
    if (sink_) {
        // The cast holds because Create only ever stores a PadSink in sink_; detaching before
        // Unadvise stops the handler from running during the unadvise.
        static_cast<PadSink*>(sink_.get())->Detach();
        if (auto* control = dynamic_cast<orvo::com::Control*>(pad_.Object().get())) {
            control->Events().Unadvise(cookie_);
        }
    }
    sink_.reset();
    pad_.Reset();
}

Variant PadLink::Invoke(DispId id, unsigned kind, std::vector<Variant> args) {
    // With no object, every helper fails here in the same way, with kErrObjectRequired.
    if (!pad_.Exists()) Raise(kErrObjectRequired);
    orvo::com::CallResult result = pad_.Invoke(id, kind, std::move(args));
    if (!result.ok()) {
        // The error number is the low 16 bits of the result code; for example, 0x80040005 raises
        // error 5.
        Raise(static_cast<int32_t>(result.hr & 0xFFFF), result.Text("pad call " + std::to_string(id) + " failed"));
    }
    return std::move(result.value);
}

void PadLink::PutShort(DispId id, int value) {
    // The value is cut to 16 bits, so 40000 is sent as -25536.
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
    // Conversion failure raises kErrTypeMismatch instead of returning a default value.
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
// Booleans are not converted; IsTrue decides on the returned variant as it stands.
bool PadLink::GetBool(DispId id) { return Invoke(id, orvo::com::kInvokePropertyGet, {}).IsTrue(); }

Variant PadLink::Call(DispId id, std::vector<Variant> args) {
    return Invoke(id, orvo::com::kInvokeMethod, std::move(args));
}

Variant PadLink::CallShorts(DispId id, std::initializer_list<int> args) {
    std::vector<Variant> values;
    // Each argument is truncated to int16 in the same way as in PutShort.
    for (int arg : args) values.push_back(Variant::I2(static_cast<int16_t>(arg)));
    return Call(id, std::move(values));
}

}  // namespace plenvo
