/*
 * Exposes RegistryClass to scripts as the cRegistry automation object. The constructor builds the
 * member table once, and every member is a lambda bound to this object's registry_. The address
 * fields (ClassKey, SectionKey, ValueKey, ValueType, Default) are therefore state shared between
 * calls, and Value reads or writes at whatever address they last held. ToRegData and FromRegData
 * convert between automation variants and registry data, and failures reported by RegistryClass go
 * to the page through ReportToPage.
 */
#include "controls/formimage/registry_object.h"

#include "controls/formimage/plenvo_ctrl.h"
#include "platform/com/member_table.h"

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

// Only 2- and 4-byte integers, doubles, booleans, strings and byte arrays carry over. Any other
// type, including arrays of other elements, becomes an empty monostate.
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
        case VarType::Array:
            if (value.array()->elementType() == VarType::UI1) {
                const std::string& bytes = value.array()->bytes();
                return Bytes(bytes.begin(), bytes.end());
            }
            return std::monostate{};
        default:
            return std::monostate{};
    }
}

// Each alternative maps back to its matching variant type, so a round trip keeps the type;
// monostate gives an empty variant.
Variant FromRegData(const RegData& value) {
    struct Visitor {
        Variant operator()(std::monostate) const { return Variant(); }
        Variant operator()(int16_t v) const { return Variant::I2(v); }
        Variant operator()(int32_t v) const { return Variant::I4(v); }
        Variant operator()(double v) const { return Variant::R8(v); }
        Variant operator()(bool v) const { return Variant::Bool(v); }
        Variant operator()(const std::string& v) const { return Variant::BStr(v); }
        Variant operator()(const Bytes& v) const {
            return Variant::Array(orvo::com::SafeArray::Bytes(std::string(v.begin(), v.end())));
        }
    };
    return std::visit(Visitor{}, value);
}

RegistryObject::RegistryObject() { BuildMembers(); }

void RegistryObject::BuildMembers() {
    // Every lambda below refers to this object's registry_ by reference or pointer.
    orvo::com::MemberTableBuilder m(&table(), PlenvoInterface("_cRegistry"));
    RegistryClass& r = registry_;
    m.Property(
        "Machine",
        [&r](Invocation& call) {
            call.SetResult(Variant::BStr(r.Machine()));
            return kOk;
        },
        [&r](Invocation& call) {
            r.SetMachine(call.Arg(0).bstr());
            return kOk;
        });
    // KeyExists is read-only: its setter is empty.
    m.Property("KeyExists",
               [&r](Invocation& call) {
                   call.SetResult(Variant::Bool(r.KeyExists()));
                   return kOk;
               },
               {});
    // Builds methods of one shape from a RegistryClass member that reports failure through
    // ControlError. On success the result is True; on failure the error is handed to ReportToPage
    // and no result is set here.
    auto raising = [&m](const char* name, bool (RegistryClass::*member)(ControlError*), RegistryClass* target) {
        m.Method(name, [target, member](Invocation& call) {
            ControlError error;
            if (!(target->*member)(&error)) return ReportToPage(call, error);
            call.SetResult(Variant::Bool(true));
            return kOk;
        });
    };
    raising("CreateKey", &RegistryClass::CreateKey, &r);
    raising("DeleteKey", &RegistryClass::DeleteKey, &r);
    raising("DeleteValue", &RegistryClass::DeleteValue, &r);
    m.Property(
        "Value",
        [&r](Invocation& call) {
            call.SetResult(FromRegData(r.GetValue()));
            return kOk;
        },
        [&r](Invocation& call) {
            ControlError error;
            if (!r.SetValue(ToRegData(call.Arg(0)), &error)) return ReportToPage(call, error);
            return kOk;
        });
    // ValueEx(ClassKey, SectionKey, ValueKey, ValueType, Default): the five
    // members in that order, then Value; a put passes the new value last.
    auto address = [&r](const Invocation& call) {
        // Writes straight into registry_'s fields, so after a ValueEx call, Value and the plain
        // fields keep that address. Default arrives by reference from scripts and is dereferenced
        // before conversion.
        r.classKey = call.Arg(0).i4();
        r.sectionKey = call.Arg(1).bstr();
        r.valueKey = call.Arg(2).bstr();
        r.valueType = call.Arg(3).i4();
        r.defaultValue = ToRegData(call.Arg(4).Dereferenced());
    };
    m.Property(
        "ValueEx",
        [&r, address](Invocation& call) {
            address(call);
            call.SetResult(FromRegData(r.GetValue()));
            return kOk;
        },
        [&r, address](Invocation& call) {
            address(call);
            ControlError error;
            // The put's new value comes after the five address arguments: ValueEx(k, "S", "V", t,
            // d) = 3 passes 3 as Arg(5).
            if (!r.SetValue(ToRegData(call.Arg(5)), &error)) return ReportToPage(call, error);
            return kOk;
        });
    m.Method("CreateEXEAssociation", [&r](Invocation& call) {
        RegistryClass::Association a;
        a.exePath = call.Arg(0).bstr();
        a.className = call.Arg(1).bstr();
        a.classDescription = call.Arg(2).bstr();
        a.association = call.Arg(3).bstr();
        // Arguments 4 to 11 are optional. An absent or missing one leaves the Association's own
        // value in place.
        auto given = [&call](size_t i) { return i < call.ArgCount() && !call.Arg(i).IsMissing(); };
        if (given(4)) a.openMenuText = call.Arg(4).bstr();
        if (given(5)) a.supportPrint = call.Arg(5).IsTrue();
        if (given(6)) a.printMenuText = call.Arg(6).bstr();
        if (given(7)) a.supportNew = call.Arg(7).IsTrue();
        if (given(8)) a.newMenuText = call.Arg(8).bstr();
        if (given(9)) a.supportInstall = call.Arg(9).IsTrue();
        if (given(10)) a.installMenuText = call.Arg(10).bstr();
        if (given(11)) a.defaultIconIndex = call.Arg(11).i4();
        ControlError error;
        if (!r.CreateEXEAssociation(a, &error)) return ReportToPage(call, error);
        return kOk;
    });
    // The names at indexes 1 to count, and the count, into the caller's variables.
    auto enumerate = [&m](const char* name, bool (RegistryClass::*list)(std::vector<std::string>*),
                          RegistryClass* target) {
        // The names go out as a string array with lower bound 1, so three names fill indexes 1 to
        // 3 and the count gets 3. Both references are set even when listing fails; the Bool result
        // says whether it succeeded.
        m.Method(name, [target, list](Invocation& call) {
            std::vector<std::string> found;
            const bool ok = (target->*list)(&found);
            call.SetRef(0, Variant::Array(orvo::com::SafeArray::Strings(found, 1)));
            call.SetRef(1, Variant::I4(static_cast<int32_t>(found.size())));
            call.SetResult(Variant::Bool(ok));
            return kOk;
        });
    };
    enumerate("EnumerateValues", &RegistryClass::EnumerateValues, &r);
    enumerate("EnumerateSections", &RegistryClass::EnumerateSections, &r);
    m.Method("CreateAdditionalEXEAssociations", [&r](Invocation& call) {
        // A second argument that is not an array gives an empty list, and the false flag tells
        // CreateAdditionalEXEAssociations that none was passed.
        const orvo::com::SafeArray* array = call.Arg(1).array();
        std::vector<std::string> texts = array ? array->ToStrings() : std::vector<std::string>{};
        ControlError error;
        if (!r.CreateAdditionalEXEAssociations(call.Arg(0).bstr(), texts, array != nullptr, &error)) {
            return ReportToPage(call, error);
        }
        return kOk;
    });
    // These bind directly to the same registry_ members that ValueEx writes.
    m.Field("ValueType", &r.valueType);
    m.Field("ClassKey", &r.classKey);
    m.Field("SectionKey", &r.sectionKey);
    m.Field("ValueKey", &r.valueKey);
    m.Property(
        "Default",
        [&r](Invocation& call) {
            call.SetResult(FromRegData(r.defaultValue));
            return kOk;
        },
        [&r](Invocation& call) {
            r.defaultValue = ToRegData(call.Arg(0));
            return kOk;
        });
    // Problems found while building the table are kept in memberProblems_.
    memberProblems_ = m.Problems();
}

}  // namespace plenvo
