/*
 * Defines the launcher control's identity strings and builds its dispatch table. String properties
 * bind directly to LanvikStrings fields and mark the control modified when changed. Methods
 * forward to LaunchOperations or LanvikCiphers and wrap their results as Variants. The control
 * implements LanvikEvents itself, so Notify and Trace calls from the operations and ciphers become
 * onNotification and onDebugMessage events. Persistence stores only the control version.
 */
#include "controls/launcher/lanvik_ctrl.h"

namespace lanvik {

using orvo::com::HResult;
using orvo::com::Invocation;
using orvo::com::kOk;
using orvo::com::MemberInfo;
using orvo::com::Method;
using orvo::com::ParamInfo;
using orvo::com::Variant;
using orvo::com::VarType;

const char kLanvikClassId[] = "{0AE905BF-FC7B-4ED0-A8BD-1B1F4DF33391}";
const char kLanvikProgId[] = "LANVIK.LanvikCtrl.1";
const char kLanvikPropPageClassId[] = "{52049BEC-4092-410A-8678-567CB7A8C232}";
const char kLanvikPropPageProgId[] = "LANVIK.LanvikPropPage.1";
const char kLanvikVersionText[] = "20110912";
const char kLanvikTypeName[] = "Lanvik Control";

namespace {

std::vector<MemberInfo> EventMembers() {
    return {Method(kEventNotification, "onNotification", {{"message", VarType::BStr}}, VarType::Empty),
            Method(kEventDebugMessage, "onDebugMessage", {{"message", VarType::BStr}}, VarType::Empty)};
}

}  // namespace

// operations_ receives pointers to strings_ and to this control as its events sink.
LanvikCtrl::LanvikCtrl() : operations_(&strings_, this) {
    // The private crypto context is set before any member can run a cipher.
    UsePrivateCryptoContext();
    Events().SetEvents(EventMembers());
    BuildMembers();
}

LanvikCtrl::~LanvikCtrl() = default;

void LanvikCtrl::BuildMembers() {
    // Every bound field shares this callback, which sets the modified flag.
    auto changed = [this] { OnPropertyChanged(); };
    auto& t = table();
    t.AddField(kIdRegkey, "regkey", &strings_.regkey, changed);
    t.AddField(kIdCommandline, "commandline", &strings_.commandline, changed);
    t.AddField(kIdExecutablePath, "executablePath", &strings_.executablePath, changed);
    t.AddField(kIdStartinPath, "startinPath", &strings_.startinPath, changed);
    t.AddField(kIdAllowedApps, "allowedApps", &strings_.allowedApps, changed);
    // The boolean argument selects whether Launch blocks until the child exits.
    t.AddMethod(Method(kIdLaunch, "launch", {{"wait", VarType::Bool}}, VarType::Bool), [this](Invocation& call) {
        call.SetResult(Variant::Bool(operations_.Launch(call.Arg(0).IsTrue())));
        return kOk;
    });
    t.AddMethod(Method(kIdSetAppString, "setAppString", {{"encodedList", VarType::BStr}}, VarType::Empty),
                [this](Invocation& call) {
                    // This writes allowedApps directly, so unlike the bound field it does not set
                    // the modified flag.
                    strings_.allowedApps = call.Arg(0).bstr();
                    return kOk;
                });
    t.AddMethod(Method(kIdGetVersion, "GetVersion", {}, VarType::BStr), [](Invocation& call) {
        call.SetResult(Variant::BStr(kLanvikVersionText));
        return kOk;
    });
    t.AddMethod(Method(kIdSetAuthToken, "setAuthToken", {{"in", VarType::BStr}}, VarType::Empty),
                [this](Invocation& call) {
                    // A fresh LanvikCiphers is made for each call; a failed decryption stores ""
                    // as the password, which no field exposes.
                    LanvikCiphers ciphers(this);
                    strings_.password = ciphers.DecryptAuthToken(call.Arg(0).bstr());
                    return kOk;
                });
    t.AddMethod(Method(kIdLaunchClient, "launchClient", {{"version", VarType::BStr}}, VarType::Bool),
                [this](Invocation& call) {
                    call.SetResult(Variant::Bool(operations_.LaunchClient(call.Arg(0).bstr())));
                    return kOk;
                });
    t.AddMethod(Method(kIdLaunchRunner, "launchRunner", {}, VarType::Bool), [this](Invocation& call) {
        call.SetResult(Variant::Bool(operations_.LaunchRunner()));
        return kOk;
    });
    t.AddField(kIdHost, "host", &strings_.host, changed);
    t.AddField(kIdUser, "user", &strings_.user, changed);
    t.AddField(kIdPass, "pass", &strings_.pass, changed);
    t.AddField(kIdProgram, "program", &strings_.program, changed);
    t.AddField(kIdSecure, "secure", &strings_.secure, changed);
    t.AddField(kIdUname, "uname", &strings_.uname, changed);
    t.AddField(kIdPort, "port", &strings_.port, changed);
}

const std::string& LanvikCtrl::ClassId() const {
    // Built once on first call, so the returned reference stays valid.
    static const std::string id = kLanvikClassId;
    return id;
}

std::vector<std::string> LanvikCtrl::PropertyPageIds() const { return {kLanvikPropPageClassId}; }

void LanvikCtrl::OnDraw(orvo::com::Canvas& canvas, const orvo::com::Rect& bounds) {
    // The drawing is only a white fill with an ellipse over the bounds.
    canvas.FillRect(bounds, "white");
    canvas.Ellipse(bounds);
}

void LanvikCtrl::DoPropExchange(orvo::com::PropExchange& exchange) {
    // Only the version: a page sets every string at run time.
    ExchangeControlVersion(exchange, orvo::com::MakeControlVersion(1, 0));
    // The version is exchanged before the base class's own properties.
    Control::DoPropExchange(exchange);
}

// Each event carries the message as its single BStr argument.
void LanvikCtrl::Notify(const std::string& message) { FireEvent(kEventNotification, {Variant::BStr(message)}); }

void LanvikCtrl::Trace(const std::string& message) { FireEvent(kEventDebugMessage, {Variant::BStr(message)}); }

}  // namespace lanvik
