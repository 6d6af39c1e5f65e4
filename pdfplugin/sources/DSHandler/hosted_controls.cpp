#include "pdfplugin/sources/DSHandler/hosted_controls.h"

#include "pdfplugin/sources/DSHandler/error_report.h"
#include "platform/com/object_loader.h"

namespace penvoss {

std::unique_ptr<HostedControl> HostedControl::Create(const std::string& clsid) {
    std::shared_ptr<orvo::com::DispatchObject> object;
    if (orvo::com::CreateObject(clsid, &object) != orvo::com::kOk || !object) return nullptr;
    return std::unique_ptr<HostedControl>(new HostedControl(std::move(object)));
}

orvo::com::Variant HostedControl::Invoke(orvo::com::DispId id, unsigned kind, std::vector<orvo::com::Variant> args) {
    orvo::com::Variant result;
    orvo::com::ExceptionInfo error;
    if (object_->Invoke(id, kind, args, &result, &error) != orvo::com::kOk) {
        throw HandlerError("control call " + std::to_string(id) + " failed");
    }
    return result;
}

void HostedControl::Put(orvo::com::DispId id, orvo::com::Variant value) {
    Invoke(id, orvo::com::kInvokePropertyPut, {std::move(value)});
}

orvo::com::Variant HostedControl::Get(orvo::com::DispId id) { return Invoke(id, orvo::com::kInvokePropertyGet, {}); }

orvo::com::Variant HostedControl::Call(orvo::com::DispId id, std::vector<orvo::com::Variant> args) {
    return Invoke(id, orvo::com::kInvokeMethod, std::move(args));
}

std::unique_ptr<CPenvossPdf> CPenvossPdf::Create() {
    auto control = HostedControl::Create(orvo::pad::kCaptureClassId);
    if (!control) return nullptr;
    auto wrapper = std::make_unique<CPenvossPdf>();
    wrapper->control_ = std::move(control);
    return wrapper;
}

std::unique_ptr<CQuillet> CQuillet::Create() {
    auto control = HostedControl::Create(orvo::pad::kPadClassId);
    if (!control) return nullptr;
    auto wrapper = std::make_unique<CQuillet>();
    wrapper->control_ = std::move(control);
    return wrapper;
}

std::string CQuillet::Image() {
    std::string bytes;
    control_->Call(orvo::pad::kGetImage, {orvo::com::Variant::ByRefBStr(&bytes)});
    return bytes;
}

}  // namespace penvoss
