/*
 * Reads the line-based type library description into TypeLibrary structures and wraps it as a
 * digest-checked resource. It also writes and removes the library's entries under the classes
 * root. ParseTypeLibraryText tokenizes each line and keeps at most one interface or enumeration
 * block open, so member and value lines go to the block opened last, and types that name a
 * declared enumeration become I4. LoadTypeLibrary checks the header and digest before parsing.
 * RegisterTypeLibrary records every key it creates so a failed write can delete them in reverse,
 * and PruneEmptyClassesKeys then removes the parents left empty, both here and when unregistering.
 */
#include "platform/com/type_library.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "platform/helpers/digest.h"
#include "platform/helpers/files.h"
#include "platform/winapi/registry.h"
#include "platform/helpers/text.h"

namespace orvo::com {

namespace {

// The exact first line of every resource; LoadTypeLibrary compares it character for character.
constexpr std::string_view kHeaderLine = "ORVO-TYPELIB 1";
// Written as ProxyStubClsid32 under every registered interface.
constexpr const char* kDispatchMarshaler = "{00020420-0000-0000-C000-000000000046}";

using reg::Hive;

// One piece of a line: a bare word, a quoted text already unescaped, or one of the three
// punctuation marks.
struct Token {
    enum Kind { Word, Text, Open, Close, Comma } kind;
    std::string value;
};

// Splits at blanks, tabs and carriage returns and at '(', ')' and ','. A quoted run becomes one
// Text token. It fails only for an unclosed quote or text that UnescapeText refuses, and it clears
// the vector first so a reused vector starts empty.
bool Tokenize(const std::string& line, std::vector<Token>* tokens) {
    tokens->clear();
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '(' || c == ')' || c == ',') {
            tokens->push_back({c == '(' ? Token::Open : c == ')' ? Token::Close : Token::Comma, std::string(1, c)});
            ++i;
        } else if (c == '"') {
            size_t j = i + 1;
            std::string raw;
            while (j < line.size() && line[j] != '"') {
                // A backslash and the character after it are copied as a pair, so an escaped quote
                // does not end the text; UnescapeText decodes the pair.
                if (line[j] == '\\' && j + 1 < line.size()) raw += line[j++];
                raw += line[j++];
            }
            if (j >= line.size()) return false;
            std::string text;
            if (!UnescapeText(raw, &text)) return false;
            tokens->push_back({Token::Text, text});
            i = j + 1;
        } else if (line.compare(i, 10, "SAFEARRAY(") == 0 && line.find(')', i) != std::string::npos) {
            // An array type is one word, parentheses and all.
            size_t j = line.find(')', i) + 1;
            // A trailing '*' stays part of the word, so SAFEARRAY(BSTR)* is one by-reference type.
            if (j < line.size() && line[j] == '*') ++j;
            tokens->push_back({Token::Word, line.substr(i, j - i)});
            i = j;
        } else {
            // Any other run up to a separator is one word, so '[optional]' and a leading '#'
            // arrive as words. A word always holds at least one character.
            size_t j = i;
            while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '(' && line[j] != ')' &&
                   line[j] != ',' && line[j] != '"' && line[j] != '\r') {
                ++j;
            }
            tokens->push_back({Token::Word, line.substr(i, j - i)});
            i = j;
        }
    }
    return true;
}

// Base 0 lets strtoll take decimal, 0x hexadecimal, a sign, and a leading 0 as octal ('010' is 8).
// Any trailing character, as in '12x', fails.
bool ParseInteger(const std::string& text, long long* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    long long parsed = std::strtoll(text.c_str(), &end, 0);
    if (*end != '\0') return false;
    *value = parsed;
    return true;
}

// Asks ParseTypeText whether the text is a declarable type and discards the parsed parts.
bool KnownType(const std::string& type, bool allowVoid) {
    if (allowVoid && type == "VOID") return true;
    VarType parsed = VarType::Empty;
    VarType element = VarType::Empty;
    bool byRef = false;
    return ParseTypeText(type, &parsed, &element, &byRef);
}

// A type naming one of the library's enumerations stands for I4 (by
// reference too); the enumeration's name is kept beside it.
bool ResolveType(const TypeLibrary& library, std::string* type, std::string* enumType, bool allowVoid) {
    // Only one trailing '*' is stripped before the lookup: 'Color*', with an enum Color declared,
    // becomes 'I4*' with enumType 'Color'.
    std::string body = *type;
    const bool byRef = !body.empty() && body.back() == '*';
    if (byRef) body.pop_back();
    if (library.FindEnum(body)) {
        *enumType = body;
        *type = byRef ? "I4*" : "I4";
        return true;
    }
    // Text that names no enumeration is checked as written, star included.
    return KnownType(*type, allowVoid);
}

// '1.10' gives major 1 and minor 10; each half goes through ParseInteger, so 0x parts work too,
// and must fit 16 bits.
bool ParseVersion(const std::string& text, uint16_t* major, uint16_t* minor) {
    size_t dot = text.find('.');
    if (dot == std::string::npos) return false;
    long long a = 0;
    long long b = 0;
    if (!ParseInteger(text.substr(0, dot), &a) || !ParseInteger(text.substr(dot + 1), &b)) return false;
    if (a < 0 || a > 0xFFFF || b < 0 || b > 0xFFFF) return false;
    *major = static_cast<uint16_t>(a);
    *minor = static_cast<uint16_t>(b);
    return true;
}

// "(TYPE NAME, [optional] TYPE NAME)" starting at tokens[at]; `at` moves past ")".
bool ParseParams(const TypeLibrary& library, const std::vector<Token>& t, size_t* at,
                 std::vector<TypeParam>* params) {
    // An empty '()' succeeds with no parameters; ParseMember refuses that for properties.
    size_t i = *at;
    if (i >= t.size() || t[i].kind != Token::Open) return false;
    ++i;
    if (i < t.size() && t[i].kind == Token::Close) {
        *at = i + 1;
        return true;
    }
    for (;;) {
        TypeParam param;
        // '[optional]' is one Word token because brackets are not separators.
        if (i < t.size() && t[i].kind == Token::Word && t[i].value == "[optional]") {
            param.optional = true;
            ++i;
        }
        // Each parameter is exactly a type word then a name word, so a missing name or a quoted
        // text in its place fails the whole list.
        if (i + 1 >= t.size() || t[i].kind != Token::Word || t[i + 1].kind != Token::Word) return false;
        param.type = t[i].value;
        param.name = t[i + 1].value;
        if (!ResolveType(library, &param.type, &param.enumType, false)) return false;
        params->push_back(param);
        i += 2;
        if (i < t.size() && t[i].kind == Token::Comma) {
            ++i;
            continue;
        }
        if (i < t.size() && t[i].kind == Token::Close) {
            *at = i + 1;
            return true;
        }
        // Anything else after a parameter, including running out of tokens, means a malformed
        // list.
        return false;
    }
}

// Kind tests that check bounds, so callers may probe past the last token.
bool IsWord(const std::vector<Token>& t, size_t i) { return i < t.size() && t[i].kind == Token::Word; }
bool IsText(const std::vector<Token>& t, size_t i) { return i < t.size() && t[i].kind == Token::Text; }

// Token 0 is the keyword, already known to be property or method. Then come the id, name and type
// words, a parameter list, the quoted help and any flags.
bool ParseMember(const TypeLibrary& library, const std::vector<Token>& t, TypeMember* member) {
    long long id = 0;
    if (!IsWord(t, 1) || !ParseInteger(t[1].value, &id) || !IsWord(t, 2) || !IsWord(t, 3)) return false;
    member->id = static_cast<DispId>(id);
    member->name = t[2].value;
    member->type = t[3].value;
    size_t i = 4;
    if (t[0].value == "property") {
        member->kind = MemberKind::Property;
        if (!ResolveType(library, &member->type, &member->enumType, false)) return false;
        if (i < t.size() && t[i].kind == Token::Open) {
            // Parentheses on a property must hold at least one argument; without them it takes
            // none.
            if (!ParseParams(library, t, &i, &member->params) || member->params.empty()) return false;
        }
    } else {
        member->kind = MemberKind::Method;
        // Methods may return VOID and always need a list, even '()'.
        if (!ResolveType(library, &member->type, &member->enumType, true) ||
            !ParseParams(library, t, &i, &member->params)) {
            return false;
        }
    }
    // The help text is required straight after the type or the list.
    if (!IsText(t, i)) return false;
    member->helpString = t[i++].value;
    for (; i < t.size(); ++i) {
        // readonly is the only flag and is accepted only on properties, so a method carrying it
        // fails.
        if (IsWord(t, i) && t[i].value == "readonly" && member->kind == MemberKind::Property) {
            member->readOnly = true;
        } else {
            return false;
        }
    }
    return true;
}

// Writes one key's default value, recording the key for a roll-back.
bool WriteDefault(const std::string& key, const std::string& value, std::vector<std::string>* written) {
    if (!reg::KeyExists(Hive::ClassesRoot, key)) written->push_back(key);
    return reg::SetString(Hive::ClassesRoot, key, "", value);
}

// Cuts at the last backslash or slash: 'Interface\{X}' gives 'Interface'. A key with neither gives
// an empty string, which ends pruning.
std::string ParentKey(const std::string& key) {
    size_t slash = key.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : key.substr(0, slash);
}

}  // namespace

// Linear search by id; the parser refuses duplicate ids, so at most one member matches.
const TypeMember* TypeInterface::Find(DispId id) const {
    for (const TypeMember& member : members) {
        if (member.id == id) return &member;
    }
    return nullptr;
}

// Exact, case-sensitive name match.
const TypeEnum* TypeLibrary::FindEnum(const std::string& enumName) const {
    for (const TypeEnum& candidate : enums) {
        if (candidate.name == enumName) return &candidate;
    }
    return nullptr;
}

const TypeInterface* TypeLibrary::FindInterface(const std::string& interfaceName) const {
    for (const TypeInterface& candidate : interfaces) {
        if (candidate.name == interfaceName) return &candidate;
    }
    return nullptr;
}

// Hexadecimal without padding: major 1, minor 10 gives '1.a'.
std::string TypeLibrary::VersionKey() const {
    char text[32];
    std::snprintf(text, sizeof text, "%x.%x", major, minor);
    return text;
}

// The trailing '*' is stripped first. VOID is refused by reference, and elementType stays Variant
// for every non-array type.
bool ParseTypeText(const std::string& text, VarType* type, VarType* elementType, bool* byRef) {
    std::string body = text;
    *byRef = !body.empty() && body.back() == '*';
    if (*byRef) body.pop_back();
    *elementType = VarType::Variant;
    if (body == "VOID") {
        *type = VarType::Empty;
        return !*byRef;
    }
    if (body.rfind("SAFEARRAY(", 0) == 0 && body.size() > 11 && body.back() == ')') {
        VarType element = VarType::Empty;
        bool nestedRef = false;
        VarType nestedElement = VarType::Empty;
        // The text between 'SAFEARRAY(' (10 characters) and the final ')' is parsed again:
        // 'SAFEARRAY(BSTR)' has 15 characters and yields substr(10, 4), 'BSTR'.
        if (!ParseTypeText(body.substr(10, body.size() - 11), &element, &nestedElement, &nestedRef)) return false;
        // An element may not be by reference, an array, or VOID.
        if (nestedRef || element == VarType::Array || element == VarType::Empty) return false;
        *type = VarType::Array;
        *elementType = element;
        return true;
    }
    // LPSTR is taken as another spelling of BSTR.
    if (body == "LPSTR") {
        *type = VarType::BStr;
        return true;
    }
    static const VarType kDeclarable[] = {
        VarType::BStr, VarType::Bool, VarType::I1,  VarType::UI1, VarType::I2, VarType::UI2, VarType::I4,
        VarType::UI4,  VarType::I8,   VarType::UI8, VarType::R4,  VarType::R8, VarType::Cy,  VarType::Date,
        VarType::Error, VarType::Variant, VarType::Dispatch,
    };
    // Other names are matched against VarTypeName of each declarable type, so the accepted
    // spellings are whatever that function returns.
    for (VarType candidate : kDeclarable) {
        if (body == VarTypeName(candidate)) {
            *type = candidate;
            return true;
        }
    }
    return false;
}

// Builds into a local library and moves it into *library only on success, so a failed parse leaves
// the caller's library unchanged. open and openEnum point into parsed's vectors; nothing is pushed
// to a vector while its block is open, so the pointers stay valid.
bool ParseTypeLibraryText(std::string_view text, TypeLibrary* library, std::string* error) {
    TypeLibrary parsed;
    bool haveLibrary = false;
    TypeInterface* open = nullptr;
    TypeEnum* openEnum = nullptr;
    std::istringstream in{std::string(text)};
    std::string line;
    int number = 0;
    std::vector<Token> t;
    // Prefixes the 1-based line number, counted over every line including blank and comment lines;
    // error may be null.
    auto fail = [&](const std::string& why) {
        if (error) *error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        if (!Tokenize(line, &t)) return fail("bad text");
        // Blank lines and lines whose first word starts with '#' are skipped.
        if (t.empty() || (t[0].kind == Token::Word && t[0].value[0] == '#')) continue;
        if (t[0].kind != Token::Word) return fail("expected a keyword");
        const std::string& keyword = t[0].value;
        // Inside an enum block every line except a lone 'end' must be NAME VALUE.
        if (openEnum) {
            if (keyword == "end" && t.size() == 1) {
                openEnum = nullptr;
                continue;
            }
            long long value = 0;
            // Values from INT32_MIN to UINT32_MAX are accepted, so both the signed and the
            // unsigned spelling of a 32-bit value parse.
            if (t.size() != 2 || !IsWord(t, 1) || !ParseInteger(t[1].value, &value) || value < INT32_MIN ||
                value > UINT32_MAX) {
                return fail("bad enumeration value");
            }
            // A name already in this enumeration is refused; values may repeat.
            for (const auto& [name, ignored] : openEnum->values) {
                if (name == keyword) return fail("enumeration value named twice");
            }
            // 0x80000000 and above are the negative longs they are in the registry.
            openEnum->values.emplace_back(keyword, static_cast<int32_t>(static_cast<uint32_t>(value)));
            continue;
        }
        // Inside an interface only member lines and a bare 'end' are allowed, so blocks do not
        // nest.
        if (open) {
            if (keyword == "end") {
                if (t.size() != 1) return fail("text after end");
                open = nullptr;
                continue;
            }
            if (keyword != "property" && keyword != "method") return fail("expected a member or end");
            TypeMember member;
            // Members resolve enumeration names against the enums declared so far, so an enum must
            // come before its first use.
            if (!ParseMember(parsed, t, &member)) return fail("bad member");
            if (open->Find(member.id)) return fail("id used twice");
            open->members.push_back(member);
            continue;
        }
        if (keyword == "library") {
            long long lcid = 0;
            // The library line takes a name, a GUID, a version, the word 'lcid' and a number, in
            // that order, and may appear only once.
            if (haveLibrary || t.size() < 6 || !IsWord(t, 1) || !IsWord(t, 2) || !IsGuidText(t[2].value) ||
                !IsWord(t, 3) || !ParseVersion(t[3].value, &parsed.major, &parsed.minor) || !IsWord(t, 4) ||
                t[4].value != "lcid" || !IsWord(t, 5) || !ParseInteger(t[5].value, &lcid)) {
                return fail("bad library line");
            }
            // Only 'control' may follow; repeating it changes nothing.
            for (size_t i = 6; i < t.size(); ++i) {
                if (!IsWord(t, i) || t[i].value != "control") return fail("bad library flag");
                parsed.control = true;
            }
            parsed.name = t[1].value;
            // GUIDs are stored upper-cased, so later comparisons, such as UnregisterTypeLibrary's
            // owner check, see one spelling.
            parsed.libId = CanonicalGuid(t[2].value);
            // The cast keeps the low 32 bits of whatever number was written.
            parsed.lcid = static_cast<uint32_t>(lcid);
            haveLibrary = true;
        } else if (keyword == "helpstring" || keyword == "helpfile") {
            // A later helpstring or helpfile line overwrites an earlier one.
            if (t.size() != 2 || !IsText(t, 1)) return fail("bad " + keyword);
            (keyword == "helpstring" ? parsed.helpString : parsed.helpFile) = t[1].value;
        } else if (keyword == "dispinterface" || keyword == "events") {
            TypeInterface item;
            if (t.size() < 4 || !IsWord(t, 1) || !IsWord(t, 2) || !IsGuidText(t[2].value) || !IsText(t, 3)) {
                return fail("bad interface line");
            }
            item.name = t[1].value;
            item.iid = CanonicalGuid(t[2].value);
            item.helpString = t[3].value;
            item.events = keyword == "events";
            for (size_t i = 4; i < t.size(); ++i) {
                if (IsWord(t, i) && t[i].value == "dual") {
                    item.dual = true;
                } else if (IsWord(t, i) && t[i].value == "hidden") {
                    item.hidden = true;
                } else {
                    return fail("bad interface flag");
                }
            }
            // Interface names must be unique across both dispinterface and events blocks.
            if (parsed.FindInterface(item.name)) return fail("interface named twice");
            parsed.interfaces.push_back(item);
            open = &parsed.interfaces.back();
        } else if (keyword == "enum") {
            // An enum may not repeat another enum's name, a declarable type or VOID, because
            // ResolveType checks enums first and would otherwise turn, say, 'BSTR' into I4.
            if (t.size() != 2 || !IsWord(t, 1) || parsed.FindEnum(t[1].value) || KnownType(t[1].value, true)) {
                return fail("bad enum line");
            }
            parsed.enums.push_back(TypeEnum{t[1].value, {}});
            openEnum = &parsed.enums.back();
        } else if (keyword == "coclass") {
            TypeCoClass item;
            if (t.size() < 4 || !IsWord(t, 1) || !IsWord(t, 2) || !IsGuidText(t[2].value) || !IsText(t, 3)) {
                return fail("bad coclass line");
            }
            item.name = t[1].value;
            item.clsid = CanonicalGuid(t[2].value);
            item.helpString = t[3].value;
            // 'default' and 'source' each take the next word as an interface name. These names are
            // checked only after the whole text is read, so a coclass may name interfaces declared
            // after it.
            for (size_t i = 4; i < t.size(); ++i) {
                if (!IsWord(t, i)) return fail("bad coclass flag");
                if (t[i].value == "control") {
                    item.control = true;
                } else if ((t[i].value == "default" || t[i].value == "source") && IsWord(t, i + 1)) {
                    (t[i].value == "default" ? item.defaultInterface : item.defaultSource) = t[i + 1].value;
                    ++i;
                } else {
                    return fail("bad coclass flag");
                }
            }
            // A coclass is a single line and opens no block.
            parsed.coclasses.push_back(item);
        } else {
            return fail("unknown keyword " + keyword);
        }
    }
    // Every block must be closed before the text ends.
    if (open) return fail("interface without end");
    if (openEnum) return fail("enum without end");
    if (!haveLibrary) return fail("no library line");
    // Here the interface names that each coclass gave are resolved against all interfaces now
    // known.
    for (const TypeCoClass& item : parsed.coclasses) {
        if ((!item.defaultInterface.empty() && !parsed.FindInterface(item.defaultInterface)) ||
            (!item.defaultSource.empty() && !parsed.FindInterface(item.defaultSource))) {
            return fail("coclass " + item.name + " names an unknown interface");
        }
    }
    *library = std::move(parsed);
    return true;
}

std::string MakeTypeLibraryResource(std::string_view text) {
    std::string digest;
    // The digest covers exactly the text that LoadTypeLibrary later takes as the body.
    crypto::Sha256Hex(text, &digest, nullptr);  // empty when it cannot be made: the resource then never loads
    return std::string(kHeaderLine) + "\nsha256 " + digest + "\n" + std::string(text);
}

HResult LoadTypeLibrary(std::string_view resource, TypeLibrary* library, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return kTypeLibInvalid;
    };
    // The header must be the whole first line, so 'ORVO-TYPELIB 1\r' does not match.
    size_t first = resource.find('\n');
    if (first == std::string_view::npos || resource.substr(0, first) != kHeaderLine) return fail("no header");
    size_t second = resource.find('\n', first + 1);
    if (second == std::string_view::npos) return fail("no digest");
    std::string_view digestLine = resource.substr(first + 1, second - first - 1);
    // The body is everything after the digest line, hashed unchanged, so any change to it, even an
    // added trailing newline, fails the check.
    std::string_view body = resource.substr(second + 1);
    if (digestLine.substr(0, 7) != "sha256 ") return fail("no digest");
    std::string expected, digestError;
    if (!crypto::Sha256Hex(body, &expected, &digestError)) return fail(digestError);
    // Exact text comparison, so the stored digest must use the letter case that Sha256Hex
    // produces.
    if (digestLine.substr(7) != expected) return fail("digest does not match");
    std::string parseError;
    if (!ParseTypeLibraryText(body, library, &parseError)) return fail(parseError);
    return kOk;
}

// Writes the library keys first, then each interface's keys, stopping at the first failure.
// `written` holds only newly created keys, in creation order.
HResult RegisterTypeLibrary(const TypeLibrary& library, const std::string& modulePath) {
    std::vector<std::string> written;  // keys this call created, in order
    // For example 'TypeLib\{LIBID}\1.a' for version 1.10.
    const std::string base = "TypeLib\\" + library.libId + "\\" + library.VersionKey();
    char lcid[16];
    // The locale key is hexadecimal: lcid 0x409 gives '409'.
    std::snprintf(lcid, sizeof lcid, "%x", library.lcid);
    // The help string falls back to the library name, and FLAGS is '2' for a control library and
    // '0' otherwise. The module path sits in a 'linux' subkey under the locale key.
    bool ok = WriteDefault(base, library.helpString.empty() ? library.name : library.helpString, &written) &&
              WriteDefault(base + "\\FLAGS", library.control ? "2" : "0", &written) &&
              WriteDefault(base + "\\HELPDIR", orvo::files::FolderOf(modulePath), &written) &&
              WriteDefault(base + "\\" + lcid + "\\linux", modulePath, &written);
    for (const TypeInterface& item : library.interfaces) {
        if (!ok) break;
        const std::string key = "Interface\\" + item.iid;
        // Each interface names this library's GUID and version under TypeLib, which
        // UnregisterTypeLibrary reads to tell its own interfaces from ones another library has
        // taken over.
        ok = WriteDefault(key, item.name, &written) &&
             WriteDefault(key + "\\ProxyStubClsid32", kDispatchMarshaler, &written) &&
             WriteDefault(key + "\\TypeLib", library.libId, &written) &&
             reg::SetString(Hive::ClassesRoot, key + "\\TypeLib", "Version", library.VersionKey());
    }
    if (ok) return kOk;
    // Deletes newest first, so children go before their parents, and prunes each parent left
    // empty.
    for (auto it = written.rbegin(); it != written.rend(); ++it) {
        reg::DeleteKey(Hive::ClassesRoot, *it);
        PruneEmptyClassesKeys(ParentKey(*it));
    }
    return kRegistryAccess;
}

// Version subkeys are read as hexadecimal 'MAJOR.MINOR'. Only those with the requested major and a
// minor at least the one asked for compete, and the largest minor wins. With keys '2.3' and '2.19'
// and a request for 2.2, the minors are 3 and 25, so '2.19' is chosen.
HResult FindRegisteredTypeLibrary(const std::string& libId, uint16_t major, uint16_t minor, std::string* modulePath) {
    const std::string libraryKey = "TypeLib\\" + CanonicalGuid(libId);
    long best = -1;
    std::string bestKey;
    for (const std::string& version : reg::ListSubkeys(Hive::ClassesRoot, libraryKey)) {
        // Keys are "MAJOR.MINOR" in hexadecimal.
        char* end = nullptr;
        const unsigned long foundMajor = std::strtoul(version.c_str(), &end, 16);
        if (!end || *end != '.') continue;
        const char* minorText = end + 1;
        const unsigned long foundMinor = std::strtoul(minorText, &end, 16);
        // end == minorText catches an empty minor such as '2.'; any text after the minor digits
        // also skips the key.
        if (end == minorText || *end != '\0' || foundMajor != major || foundMinor < minor) continue;
        if (static_cast<long>(foundMinor) > best) {
            best = static_cast<long>(foundMinor);
            bestKey = libraryKey + "\\" + version;
        }
    }
    if (best < 0) return kTypeLibNotRegistered;
    // The first locale, in ListSubkeys order, that has a default value under 'linux' gives the
    // path; no locale is preferred over another.
    for (const std::string& locale : reg::ListSubkeys(Hive::ClassesRoot, bestKey)) {
        if (auto path = reg::GetString(Hive::ClassesRoot, bestKey + "\\" + locale + "\\linux", "")) {
            *modulePath = *path;
            return kOk;
        }
    }
    return kTypeLibNotRegistered;
}

// Deletes the version key and prunes the library key if that left it empty. Then it removes each
// interface key unless its TypeLib default names another library.
HResult UnregisterTypeLibrary(const TypeLibrary& library) {
    const std::string libraryKey = "TypeLib\\" + library.libId;
    const std::string versionKey = libraryKey + "\\" + library.VersionKey();
    bool ok = true;
    // A missing key counts as done; ok becomes false only when a delete fails.
    if (reg::KeyExists(Hive::ClassesRoot, versionKey)) ok = reg::DeleteKey(Hive::ClassesRoot, versionKey);
    if (ok && reg::KeyExists(Hive::ClassesRoot, libraryKey)) PruneEmptyClassesKeys(libraryKey);
    for (const TypeInterface& item : library.interfaces) {
        const std::string key = "Interface\\" + item.iid;
        if (!reg::KeyExists(Hive::ClassesRoot, key)) continue;
        std::optional<std::string> owner = reg::GetString(Hive::ClassesRoot, key + "\\TypeLib", "");
        // An interface with no TypeLib default is still removed; the owner is upper-cased before
        // comparing.
        if (owner && CanonicalGuid(*owner) != library.libId) continue;  // re-registered by another library
        if (!reg::DeleteKey(Hive::ClassesRoot, key)) {
            ok = false;
            continue;
        }
        // Pruning 'Interface' removes that container only once no interfaces or values remain in
        // it.
        PruneEmptyClassesKeys("Interface");
    }
    return ok ? kOk : kRegistryAccess;
}

// Thirty-eight characters: braces at both ends, dashes at 9, 14, 19 and 24, and hex digits
// everywhere else, which gives the 8-4-4-4-12 groups.
bool IsGuidText(const std::string& text) {
    if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
    for (size_t i = 1; i < 37; ++i) {
        char c = text[i];
        bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// Only a to f are raised; every other character passes through unchanged.
std::string CanonicalGuid(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// Climbs toward the root. A missing key is passed over to its parent and an empty one is deleted.
// The first key with subkeys or values, or one that fails to delete, stops the climb. From
// 'TypeLib\{X}\1.0' it tries 1.0, then {X}, then TypeLib.
void PruneEmptyClassesKeys(const std::string& start) {
    std::string key = start;
    while (!key.empty()) {
        if (!reg::KeyExists(Hive::ClassesRoot, key)) {
            key = ParentKey(key);
            continue;
        }
        if (!reg::ListSubkeys(Hive::ClassesRoot, key).empty() || !reg::ListValues(Hive::ClassesRoot, key).empty()) {
            return;
        }
        if (!reg::DeleteKey(Hive::ClassesRoot, key)) return;
        key = ParentKey(key);
    }
}

}  // namespace orvo::com
