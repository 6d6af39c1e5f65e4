/*
 * Creates the two control wrappers and turns failed dispatch calls into HandlerError. Each Create
 * returns null when the control's class cannot be instantiated, so callers must test the pointer
 * before use.
 */
#include "pdfplugin/sources/DSHandler/hosted_controls.h"

#include "pdfplugin/sources/DSHandler/error_report.h"

namespace penvoss {

orvo::com::Variant Checked(orvo::com::DispId id, orvo::com::CallResult result) {
    if (!result.ok()) throw HandlerError("control call " + std::to_string(id) + " failed");
    return std::move(result.value);
}

std::unique_ptr<CPenvossPdf> CPenvossPdf::Create() {
    auto control = orvo::com::DispatchClient::Create(orvo::pad::kCaptureClassId);
    if (!control.Exists()) return nullptr;
    auto wrapper = std::make_unique<CPenvossPdf>();
    wrapper->control_ = std::move(control);
    return wrapper;
}

std::unique_ptr<CQuillet> CQuillet::Create() {
    auto control = orvo::com::DispatchClient::Create(orvo::pad::kPadClassId);
    if (!control.Exists()) return nullptr;
    auto wrapper = std::make_unique<CQuillet>();
    wrapper->control_ = std::move(control);
    return wrapper;
}

std::string CQuillet::Image() {
    std::string bytes;
    // The image comes back through the by-reference string argument, not the call's return value,
    // so the Variant that Checked returns is discarded.
    Checked(orvo::pad::kGetImage, control_.Call(orvo::pad::kGetImage, {orvo::com::Variant::ByRefBStr(&bytes)}));
    return bytes;
}

}  // namespace penvoss
