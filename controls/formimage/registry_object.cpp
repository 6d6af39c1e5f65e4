#include "controls/formimage/registry_object.h"

namespace plenvo {

using orvo::com::HResult;
using orvo::com::Invocation;
using orvo::com::kOk;
using orvo::com::MemberInfo;
using orvo::com::MemberKind;
using orvo::com::ParamInfo;
using orvo::com::Variant;
using orvo::com::VarType;

const char kRegistryObjectClassId[] = "{D27F0BC1-5769-4E3B-BB67-C2D1A2699BA2}";

namespace {

MemberInfo Member(orvo::com::DispId id, const char* name, MemberKind kind, VarType type,
                  std::vector<ParamInfo> params = {}) {
    MemberInfo info;
    info.id = id;
    info.name = name;
    info.kind = kind;
    info.type = type;
    info.params = std::move(params);
    return info;
}

ParamInfo Param(const char* name, VarType type, bool optional = false) {
    ParamInfo param;
    param.name = name;
    param.type = type;
    param.optional = optional;
    return param;
}

HResult RaiseClassError(Invocation& call, const ClassError& error) {
    return call.Raise(error.number, error.source, error.description);
}

}  // namespace

RegData ToRegData(const Variant& value) {
    switch (value.type()) {
        case VarType::I2:
            return value.i2();
        case VarType::I4:
            return value.i4();
        case VarType::R8:
            return value.r8();
        case VarType::Bool:
            return value.IsTrue();
        case VarType::BStr:
            return value.bstr();
        default:
            return std::monostate{};
    }
}

Variant FromRegData(const RegData& value) {
    struct Visitor {
        Variant operator()(std::monostate) const { return Variant(); }
        Variant operator()(int16_t v) const { return Variant::I2(v); }
        Variant operator()(int32_t v) const { return Variant::I4(v); }
        Variant operator()(double v) const { return Variant::R8(v); }
        Variant operator()(bool v) const { return Variant::Bool(v); }
        Variant operator()(const std::string& v) const { return Variant::BStr(v); }
        Variant operator()(const Bytes& v) const { return Variant::BStr(std::string(v.begin(), v.end())); }
    };
    return std::visit(Visitor{}, value);
}

RegistryObject::RegistryObject() { BuildMembers(); }

void RegistryObject::BuildMembers() {
    auto& t = table();
    RegistryClass& r = registry_;
    t.AddProperty(
        Member(0x68030008, "Machine", MemberKind::Property, VarType::BStr),
        [&r](Invocation& call) {
            call.SetResult(Variant::BStr(r.Machine()));
            return kOk;
        },
        [&r](Invocation& call) {
            r.SetMachine(call.Arg(0).bstr());
            return kOk;
        });
    MemberInfo keyExists = Member(0x68030007, "KeyExists", MemberKind::Property, VarType::Bool);
    keyExists.readOnly = true;
    t.AddProperty(
        keyExists,
        [&r](Invocation& call) {
            call.SetResult(Variant::Bool(r.KeyExists()));
            return kOk;
        },
        {});
    auto raising = [&t](orvo::com::DispId id, const char* name, bool (RegistryClass::*member)(ClassError*),
                        RegistryClass* target) {
        t.AddMethod(Member(id, name, MemberKind::Method, VarType::Bool), [target, member](Invocation& call) {
            ClassError error;
            if (!(target->*member)(&error)) return RaiseClassError(call, error);
            call.SetResult(Variant::Bool(true));
            return kOk;
        });
    };
    raising(0x60030009, "CreateKey", &RegistryClass::CreateKey, &r);
    raising(0x6003000A, "DeleteKey", &RegistryClass::DeleteKey, &r);
    raising(0x6003000B, "DeleteValue", &RegistryClass::DeleteValue, &r);
    t.AddProperty(
        Member(0x68030006, "Value", MemberKind::Property, VarType::Variant),
        [&r](Invocation& call) {
            call.SetResult(FromRegData(r.GetValue()));
            return kOk;
        },
        [&r](Invocation& call) {
            ClassError error;
            if (!r.SetValue(ToRegData(call.Arg(0)), &error)) return RaiseClassError(call, error);
            return kOk;
        });
    t.AddMethod(Member(0x6003000F, "CreateEXEAssociation", MemberKind::Method, VarType::Empty,
                       {Param("sExePath", VarType::BStr), Param("sClassName", VarType::BStr),
                        Param("sClassDescription", VarType::BStr), Param("sAssociation", VarType::BStr),
                        Param("sOpenMenuText", VarType::BStr, true), Param("bSupportPrint", VarType::Bool, true),
                        Param("sPrintMenuText", VarType::BStr, true), Param("bSupportNew", VarType::Bool, true),
                        Param("sNewMenuText", VarType::BStr, true), Param("bSupportInstall", VarType::Bool, true),
                        Param("sInstallMenuText", VarType::BStr, true),
                        Param("lDefaultIconIndex", VarType::I4, true)}),
                [&r](Invocation& call) {
                    RegistryClass::Association a;
                    a.exePath = call.Arg(0).bstr();
                    a.className = call.Arg(1).bstr();
                    a.classDescription = call.Arg(2).bstr();
                    a.association = call.Arg(3).bstr();
                    auto given = [&call](size_t i) { return i < call.ArgCount() && !call.Arg(i).IsMissing(); };
                    if (given(4)) a.openMenuText = call.Arg(4).bstr();
                    if (given(5)) a.supportPrint = call.Arg(5).IsTrue();
                    if (given(6)) a.printMenuText = call.Arg(6).bstr();
                    if (given(7)) a.supportNew = call.Arg(7).IsTrue();
                    if (given(8)) a.newMenuText = call.Arg(8).bstr();
                    if (given(9)) a.supportInstall = call.Arg(9).IsTrue();
                    if (given(10)) a.installMenuText = call.Arg(10).bstr();
                    if (given(11)) a.defaultIconIndex = call.Arg(11).i4();
                    ClassError error;
                    if (!r.CreateEXEAssociation(a, &error)) return RaiseClassError(call, error);
                    return kOk;
                });
    t.AddField(0x68030005, "ValueType", &r.valueType);
    t.AddField(0x68030004, "ClassKey", &r.classKey);
    t.AddField(0x68030003, "SectionKey", &r.sectionKey);
    t.AddField(0x68030002, "ValueKey", &r.valueKey);
    t.AddProperty(
        Member(0x68030000, "Default", MemberKind::Property, VarType::Variant),
        [&r](Invocation& call) {
            call.SetResult(FromRegData(r.defaultValue));
            return kOk;
        },
        [&r](Invocation& call) {
            r.defaultValue = ToRegData(call.Arg(0));
            return kOk;
        });
}

}  // namespace plenvo
