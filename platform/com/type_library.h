// Type libraries: the description of a module's interfaces and classes
// that the module carries as a resource and registers under HKCR\TypeLib
// and HKCR\Interface.
//
// The resource is text: a header line "ORVO-TYPELIB 1", a line "sha256 "
// with the digest of the rest, then the description (see
// ParseTypeLibraryText). A resource whose digest does not match is damaged
// and is neither read nor registered.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/hresult.h"

namespace orvo::com {

struct TypeParam {
    // As declared: BSTR, BOOL, I1, UI1, I2, UI2, I4, UI4, I8, UI8, R4, R8, CY,
    // DATE, ERROR, VARIANT, LPSTR, DISPATCH, SAFEARRAY(element); "*" by reference.
    std::string type;
    std::string name;
    bool optional = false;
    std::string enumType;  // declared as one of the library's enumerations; `type` is then I4
};

struct TypeMember {
    DispId id = kDispIdUnknown;
    std::string name;
    MemberKind kind = MemberKind::Method;
    std::string type;  // property type or method result; "VOID" for none
    std::vector<TypeParam> params;  // methods, and properties that take arguments
    std::string helpString;
    bool readOnly = false;
    std::string enumType;  // as in TypeParam
};

struct TypeInterface {
    std::string name;
    std::string iid;
    std::string helpString;
    bool events = false;
    bool dual = false;
    bool hidden = false;
    std::vector<TypeMember> members;

    const TypeMember* Find(DispId id) const;
};

// Named I4 constants (a member or parameter may give the enumeration's name
// as its type).
struct TypeEnum {
    std::string name;
    std::vector<std::pair<std::string, int32_t>> values;  // as declared; names may share a value
};

struct TypeCoClass {
    std::string name;
    std::string clsid;
    std::string helpString;
    std::string defaultInterface;
    std::string defaultSource;
    bool control = false;
};

struct TypeLibrary {
    std::string name;
    std::string libId;
    uint16_t major = 0;
    uint16_t minor = 0;
    uint32_t lcid = 0;
    bool control = false;
    std::string helpString;
    std::string helpFile;
    std::vector<TypeInterface> interfaces;
    std::vector<TypeCoClass> coclasses;
    std::vector<TypeEnum> enums;

    const TypeInterface* FindInterface(const std::string& name) const;
    const TypeEnum* FindEnum(const std::string& name) const;
    // "1.0": major and minor in hexadecimal, as the registry keys them.
    std::string VersionKey() const;
};

// The description, line by line ("#" starts a comment line):
//   library NAME {LIBID} MAJOR.MINOR lcid 0x409 [control]
//   helpstring "TEXT"            helpfile "NAME"
//   dispinterface NAME {IID} "HELP" [dual] [hidden]   (or: events NAME {IID} "HELP")
//     property ID NAME TYPE "HELP" [readonly]
//     property ID NAME TYPE (TYPE NAME, ...) "HELP"    (takes arguments; a put
//                                                        passes the value last)
//     method ID NAME RESULT (TYPE NAME, [optional] TYPE NAME) "HELP"
//   end
//   enum NAME                   (before its first use as a type: it stands
//     NAME VALUE                 for I4, and the member keeps its name)
//   end
//   coclass NAME {CLSID} "HELP" [control] default INTERFACE source INTERFACE
// Ids are decimal or 0x hexadecimal and may be negative.
bool ParseTypeLibraryText(std::string_view text, TypeLibrary* library, std::string* error);

// A declared type (see TypeParam) as the layer's type: VOID is Empty, LPSTR
// BSTR, SAFEARRAY(X) an Array of X. False for a type the layer does not know.
bool ParseTypeText(const std::string& text, VarType* type, VarType* elementType, bool* byRef);

// Checks the header and digest of a resource, then parses it. kOk, or
// kTypeLibInvalid when anything is wrong.
HResult LoadTypeLibrary(std::string_view resource, TypeLibrary* library, std::string* error = nullptr);

// Builds a resource around a description (tools and tests; modules embed
// theirs at build time).
std::string MakeTypeLibraryResource(std::string_view text);

// Writes HKCR\TypeLib\{LIBID}\VER (help string, FLAGS, HELPDIR, the module
// path under the locale) and HKCR\Interface\{IID} for each interface. On a
// failed write everything written so far is taken back: kRegistryAccess.
HResult RegisterTypeLibrary(const TypeLibrary& library, const std::string& modulePath);

// The module of a registered library that satisfies a request for version
// MAJOR.MINOR: the same major version and the highest minor at or above the
// one asked for (a registered 2.25 answers a request for 2.2).
// kTypeLibNotRegistered when none does.
HResult FindRegisteredTypeLibrary(const std::string& libId, uint16_t major, uint16_t minor, std::string* modulePath);

// Removes the version's keys and the interfaces that name this library;
// the library's key goes when no version is left. Keys already gone are
// no failure.
HResult UnregisterTypeLibrary(const TypeLibrary& library);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (hexadecimal, either case).
bool IsGuidText(const std::string& text);
// Upper case, braces kept.
std::string CanonicalGuid(const std::string& text);

// Deletes `key` of HKCR, then each of its parents in turn, as long as the
// key holds neither subkeys nor values: unregistering takes back the
// container keys that registering created.
void PruneEmptyClassesKeys(const std::string& key);

}  // namespace orvo::com
