/*
 * Converts between connection-file JSON text and a ConnectionStore. Reading checks the text in two
 * passes (an exponent-length scan, then a full parse), then copies parameters and profiles into
 * the store while noting any member given twice. Writing emits the store's parameters and profiles
 * in a fixed order. It also parses the replaced file's text again through Previous, so each value
 * that still reads as the store holds it, and each element the reader skips, is copied back
 * unchanged. ReadParameter, ReadAs, TitleOf and SameTokens repeat the reader's rules so the writer
 * can tell what the reader made of an old element.
 */
#include "launcher/app/connection_json.h"

#include <rapidjson/document.h>
#include <rapidjson/encodings.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/shared/cipher.h"
#include "launcher/app/connection_store.h"

namespace {

// UTF-8 in and out, whatever the locale; bytes that are not valid UTF-8
// pass through unchanged so nothing is lost on a round trip.
using Document = rapidjson::GenericDocument<rapidjson::UTF8<>>;
using Value = rapidjson::GenericValue<rapidjson::UTF8<>>;
using Writer = rapidjson::PrettyWriter<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>>;

// Members of a profile in the order written.
const char* const kWrittenFields[] = {"host",     "remotehost", "program", "uname",
                                      "user",     "savePassword", "setProgram", "password",
                                      "wr",       "application", "supported_applications", "secure"};

// The reader adds a number's exponent to the length of its fraction in an
// int and looks the sum up in a table of powers of ten: an exponent of nine
// digits or more overflows that sum and reads far beyond the table. A file
// with an exponent longer than four digits is refused before it is read;
// this pass only tokenizes (numbers stay text).
class ExponentCheck : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, ExponentCheck> {
public:
    // Called for each number, because numbers are parsed as strings here; returning false aborts
    // the parse. Leading zeros of the exponent are skipped before counting: "1.5e-00012" leaves
    // "12", two digits, accepted; "1e123456" leaves six digits, refused. A number without e or E
    // always passes.
    bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
        const std::string_view number(text, length);
        size_t at = number.find_first_of("eE");
        if (at == std::string_view::npos) return true;
        ++at;
        if (at < number.size() && (number[at] == '+' || number[at] == '-')) ++at;
        while (at < number.size() && number[at] == '0') ++at;
        return number.size() - at <= 4;
    }
};

// True when the text tokenizes as JSON and every exponent has at most four significant digits. A
// syntax error also gives false, so ParseDocument fails either way.
bool ExponentsInReach(const std::string& text) {
    rapidjson::MemoryStream bytes(text.data(), text.size());
    rapidjson::Reader reader;
    ExponentCheck check;
    // Iterative here too: a hostile nesting depth costs heap, never the stack.
    return !reader.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag>(bytes, check).IsError();
}

// Parses `text` into `document`; false when it is not JSON or holds a number
// the reader cannot convert safely.
bool ParseDocument(const std::string& text, Document* document) {
    // The guard runs first, so the full parse never sees a long exponent.
    if (!ExponentsInReach(text)) return false;
    // Iterative: a hostile nesting depth costs heap, never the stack.
    document->Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    return !document->HasParseError();
}

// Any non-string value (number, bool, null, object, array) reads as "", and both the reader and
// the writer's comparisons rely on that.
std::string StringOf(const Value& value) {
    return value.IsString() ? std::string(value.GetString(), value.GetStringLength()) : std::string();
}

std::string NameOf(const Value::ConstMemberIterator& member) {
    return std::string(member->name.GetString(), member->name.GetStringLength());
}

// The reader's rule for a token's key and value: a missing member or a non-string value reads as
// "".
std::string MemberString(const Value& object, const char* name) {
    auto it = object.FindMember(name);
    return it == object.MemberEnd() ? std::string() : StringOf(it->value);
}

// The views point into the object's own name strings, so they stay valid for the loop. Names are
// compared with their full length, NUL bytes included.
bool HasDuplicateMembers(const Value& object) {
    std::unordered_set<std::string_view> seen;
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
        if (!seen.emplace(it->name.GetString(), it->name.GetStringLength()).second) return true;
    }
    return false;
}

// Returns whether any parameter element named a member twice; elements that are not objects are
// skipped. Within one element, the last "name" and the last bool or string "value" win.
bool ReadParameters(const Value& root, ConnectionStore* store) {
    bool duplicate = false;
    auto parameters = root.FindMember("parameters");
    if (parameters == root.MemberEnd() || !parameters->value.IsArray()) return duplicate;
    for (const Value& element : parameters->value.GetArray()) {
        if (!element.IsObject()) continue;
        duplicate = duplicate || HasDuplicateMembers(element);
        std::string name;
        bool hasValue = false;
        bool boolValue = false;
        std::string stringValue;
        for (auto member = element.MemberBegin(); member != element.MemberEnd(); ++member) {
            const std::string memberName = NameOf(member);
            if (memberName == "name") {
                name = StringOf(member->value);
            } else if (memberName == "value") {
                if (member->value.IsBool()) {
                    boolValue = member->value.GetBool();
                    hasValue = true;
                } else if (member->value.IsString()) {
                    stringValue = StringOf(member->value);
                    hasValue = true;
                }
            }
        }
        // A non-empty string becomes a string parameter; a bool, or a string that is "", becomes a
        // bool parameter (false for ""). A later element of the same name overwrites an earlier
        // one, since each map keeps one value per name.
        if (!hasValue || name.empty()) continue;
        if (!stringValue.empty()) {
            store->SetParameter(name, stringValue);
        } else {
            store->SetBoolParameter(name, boolValue);
        }
    }
    return duplicate;
}

// Returns whether the profile or any of its token objects named a member twice. Titles whose
// stored password decrypts to "" are appended to `unreadable`.
bool ReadConnection(const Value& element, ConnectionStore* store, std::vector<std::string>* unreadable) {
    bool duplicate = HasDuplicateMembers(element);
    std::string title;
    // The first member named "title" with a string value is the title; a "title" of another type
    // is passed over.
    for (auto member = element.MemberBegin(); member != element.MemberEnd(); ++member) {
        if (NameOf(member) == "title" && member->value.IsString()) {
            title = StringOf(member->value);
            break;
        }
    }

    // Tokens are read before the title check, so tokens of a profile without a title go to the
    // profile under the empty title. A token needs both a non-empty key and a non-empty value.
    auto tokens = element.FindMember("client_tokens");
    if (tokens != element.MemberEnd() && tokens->value.IsArray()) {
        for (const Value& token : tokens->value.GetArray()) {
            if (!token.IsObject()) continue;
            duplicate = duplicate || HasDuplicateMembers(token);
            const std::string key = MemberString(token, "key");
            const std::string value = MemberString(token, "value");
            if (!key.empty() && !value.empty()) store->SetClientToken(title, key, value);
        }
    }

    // Without a title no fields are read; the writer copies such elements back from the previous
    // text.
    if (title.empty()) return duplicate;
    // Every member except "client_tokens" is stored, "title" included, and non-string values are
    // stored as "". Two profiles of one title merge into one Connection, later members overwriting
    // earlier ones.
    for (auto member = element.MemberBegin(); member != element.MemberEnd(); ++member) {
        const std::string name = NameOf(member);
        if (name == "client_tokens") continue;
        std::string value = StringOf(member->value);
        if (name == "password" && !value.empty()) {
            value = DecryptStoredPassword(value);
            // The empty result is still stored; the title is only recorded so the caller can
            // report it.
            if (value.empty() && unreadable) unreadable->push_back(title);
        }
        store->SetConnectionValue(title, name, value);
    }
    return duplicate;
}

void WriteString(Writer& writer, const std::string& text) {
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()), true);
}

}  // namespace

// Cutting at the first NUL keeps the parser away from the rest of the bytes; the cut itself marks
// the file Ambiguous.
ConnectionFileState ParseConnectionJson(const std::string& bytes, ConnectionStore* store,
                                        std::vector<std::string>* unreadablePasswords) {
    const std::string::size_type nul = bytes.find('\0');
    const std::string text = bytes.substr(0, nul);

    Document document;
    if (!ParseDocument(text, &document) || !document.IsObject()) return ConnectionFileState::Invalid;
    // Without a store only validity is checked: duplicates and NUL bytes are not looked at, and
    // Loaded is returned.
    if (!store) return ConnectionFileState::Loaded;

    bool ambiguous = nul != std::string::npos || HasDuplicateMembers(document);
    // The call stands before the || so it always runs and fills the store, even when ambiguous is
    // already true.
    ambiguous = ReadParameters(document, store) || ambiguous;

    auto connections = document.FindMember("connections");
    if (connections != document.MemberEnd() && connections->value.IsArray()) {
        for (const Value& element : connections->value.GetArray()) {
            // Non-object elements are skipped here; the writer keeps them.
            if (element.IsObject()) ambiguous = ReadConnection(element, store, unreadablePasswords) || ambiguous;
        }
    }
    return ambiguous ? ConnectionFileState::Ambiguous : ConnectionFileState::Loaded;
}

// Writes with no previous text, so nothing of an older file is kept; "" when the writer fails.
std::string ConnectionStoreToJson(const ConnectionStore* store, bool encryptPasswords) {
    std::string text;
    return WriteConnectionJson(store, encryptPasswords, &text) ? text : std::string();
}

namespace {

// What the reader makes of a member's value: its string, else "".
std::string ReadAs(const Value& value, bool password) {
    // Mirrors ReadConnection: a stored password that cannot be decrypted reads as "", so it
    // compares equal to a store that holds "" for it.
    std::string text = StringOf(value);
    if (password && !text.empty()) text = DecryptStoredPassword(text);
    return text;
}

// The same title rule as ReadConnection, so Profiles groups elements exactly as the reader merged
// them.
std::string TitleOf(const Value& element) {
    for (auto member = element.MemberBegin(); member != element.MemberEnd(); ++member) {
        if (NameOf(member) == "title" && member->value.IsString()) return StringOf(member->value);
    }
    return std::string();
}

// The bool or string parameter a parameter element sets, as the reader takes it.
struct ParameterRead {
    bool used = false;  // false: the reader passes the element over
    bool isBool = false;
    std::string name;
    bool boolValue = false;
    std::string stringValue;
};

// Repeats the rules of ReadParameters for one element, so the writer can tell which old elements
// the reader used.
ParameterRead ReadParameter(const Value& element) {
    ParameterRead read;
    if (!element.IsObject()) return read;
    bool hasValue = false;
    for (auto member = element.MemberBegin(); member != element.MemberEnd(); ++member) {
        const std::string name = NameOf(member);
        if (name == "name") {
            read.name = StringOf(member->value);
        } else if (name == "value" && (member->value.IsBool() || member->value.IsString())) {
            hasValue = true;
            read.boolValue = member->value.IsBool() && member->value.GetBool();
            read.stringValue = StringOf(member->value);
        }
    }
    read.used = hasValue && !read.name.empty();
    // Matches the reader: a string value that is "" counts as a bool, with the value false.
    read.isBool = read.stringValue.empty();
    return read;
}

// The previous file's text, read again so that a save can keep what the
// store does not model: members and keys the writer does not know, values
// of other types that read as what the store still holds, profiles without
// a title, and a password that could not be read.
class Previous {
public:
    // Empty text (no previous file) leaves valid_ false, so every query below finds nothing and
    // the writer emits only the store.
    explicit Previous(const std::string& text) {
        if (text.empty()) return;
        valid_ = ParseDocument(text, &document_) && document_.IsObject();
    }

    const Value* Array(const char* name) const {
        if (!valid_) return nullptr;
        auto it = document_.FindMember(name);
        return it != document_.MemberEnd() && it->value.IsArray() ? &it->value : nullptr;
    }

    // The last parameter element that sets this parameter, when it sets it
    // to what the store holds now.
    const Value* SameParameter(const std::string& name, bool isBool, bool boolValue,
                               const std::string& stringValue) const {
        // Takes the last matching element because the reader let later elements overwrite earlier
        // ones, so only that one holds the loaded value. The kind must match too, since one name
        // may sit in both the bool map and the string map.
        const Value* found = nullptr;
        ParameterRead last;
        if (const Value* parameters = Array("parameters")) {
            for (const Value& element : parameters->GetArray()) {
                const ParameterRead read = ReadParameter(element);
                if (read.used && read.name == name && read.isBool == isBool) {
                    found = &element;
                    last = read;
                }
            }
        }
        if (!found) return nullptr;
        // A changed value gives nullptr, so the writer builds a fresh element. For example, an old
        // "value": true is kept while the store holds true, and rebuilt as false once the store
        // holds false.
        const bool same = isBool ? last.boolValue == boolValue : last.stringValue == stringValue;
        return same ? found : nullptr;
    }

    // Profile elements of a title, in file order.
    std::vector<const Value*> Profiles(const std::string& title) const {
        // A title of "" finds every object element that has no string title.
        std::vector<const Value*> found;
        if (const Value* connections = Array("connections")) {
            for (const Value& element : connections->GetArray()) {
                if (element.IsObject() && TitleOf(element) == title) found.push_back(&element);
            }
        }
        return found;
    }

    // Top-level members and array elements the reader passes over.
    template <typename Emit>
    void ForEachUnknownTopLevel(Emit emit) const {
        // Both name and value are handed over so the writer can copy them after the known arrays.
        if (!valid_) return;
        for (auto member = document_.MemberBegin(); member != document_.MemberEnd(); ++member) {
            const std::string name = NameOf(member);
            if (name != "parameters" && name != "connections") emit(member->name, member->value);
        }
    }

    bool valid() const { return valid_; }

private:
    Document document_;
    bool valid_ = false;
};

// Copies an old value verbatim, keeping its type and any nested members.
void WriteValue(Writer& writer, const Value& value) { value.Accept(writer); }

// A member by its whole name: names may hold NUL bytes.
Value::ConstMemberIterator FindExact(const Value& object, const std::string& name) {
    for (auto member = object.MemberBegin(); member != object.MemberEnd(); ++member) {
        if (NameOf(member) == name) return member;
    }
    return object.MemberEnd();
}

// Covers kWrittenFields plus "title" and "client_tokens", which are written on their own. Other
// members of the base profile are written after them.
bool IsWrittenField(const std::string& name) {
    if (name == "title" || name == "client_tokens") return true;
    for (const char* field : kWrittenFields)
        if (name == field) return true;
    return false;
}

// Compares the tokens as the reader would load them: the same filtering, then equal key/value
// pairs in any order. A non-array old value counts as the same only when the store holds no
// tokens.
bool SameTokens(const Value& tokens, const OrderedStringMap& current) {
    if (!tokens.IsArray()) return current.Empty();
    OrderedStringMap read;
    for (const Value& token : tokens.GetArray()) {
        if (!token.IsObject()) continue;
        const std::string key = MemberString(token, "key");
        const std::string value = MemberString(token, "value");
        if (!key.empty() && !value.empty()) read.Set(key, value);
    }
    if (read.Size() != current.Size()) return false;
    for (const auto& [key, value] : current.Entries()) {
        const std::string* other = read.Find(key);
        if (!other || *other != value) return false;
    }
    return true;
}

}  // namespace

bool WriteConnectionJson(const ConnectionStore* store, bool encryptPasswords, std::string* text) {
    return WriteConnectionJson(store, encryptPasswords, std::string(), text);
}

bool WriteConnectionJson(const ConnectionStore* store, bool encryptPasswords, const std::string& previousText,
                         std::string* text) {
    // Without a store or an output nothing is written, and `text` stays untouched.
    if (!store || !text) return false;
    const Previous previous(previousText);
    // Cleared when any password encryption returns "". The text is still built in full, then
    // discarded.
    bool encrypted = true;
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    writer.SetIndent(' ', 4);

    writer.StartObject();
    writer.Key("parameters");
    writer.StartArray();
    // Bool parameters come first, then string ones, each in the store's name order. An element
    // whose value is unchanged is copied from the old file instead of being rebuilt.
    for (const std::string& name : store->GetBoolParameterNames()) {
        const bool value = store->GetBoolParameter(name, false);
        if (const Value* same = previous.SameParameter(name, true, value, std::string())) {
            WriteValue(writer, *same);
            continue;
        }
        writer.StartObject();
        writer.Key("name");
        WriteString(writer, name);
        writer.Key("value");
        writer.Bool(value);
        writer.EndObject();
    }
    for (const std::string& name : store->GetParameterNames()) {
        const std::string value = store->GetParameter(name);
        if (const Value* same = previous.SameParameter(name, false, false, value)) {
            WriteValue(writer, *same);
            continue;
        }
        writer.StartObject();
        writer.Key("name");
        WriteString(writer, name);
        writer.Key("value");
        WriteString(writer, value);
        writer.EndObject();
    }
    // Old elements the reader passed over (non-objects, no name, no usable value) are kept at the
    // end. Used elements whose value changed are not kept, since a fresh element replaced them.
    if (const Value* parameters = previous.Array("parameters")) {
        for (const Value& element : parameters->GetArray()) {
            if (!ReadParameter(element).used) WriteValue(writer, element);
        }
    }
    writer.EndArray();

    const std::vector<std::string> titles = store->GetTitles();
    // Old profiles without a title are written back even when the store has no profile.
    const std::vector<const Value*> untitled = previous.Profiles(std::string());
    if (!titles.empty() || !untitled.empty()) {
        writer.Key("connections");
        writer.StartArray();
        for (const std::string& title : titles) {
            const Connection* connection = store->FindConnection(title);
            if (!connection) continue;
            // Profiles without a title are written back as they were, below.
            if (title.empty() && !untitled.empty()) continue;
            const std::vector<const Value*> earlier = previous.Profiles(title);
            // The reader merged every profile of one title: the earlier ones
            // stay as they were, the last one takes the store's fields.
            for (size_t i = 0; i + 1 < earlier.size(); ++i) WriteValue(writer, *earlier[i]);
            const Value* base = earlier.empty() ? nullptr : earlier.back();

            writer.StartObject();
            writer.Key("title");
            WriteString(writer, title);
            // Writes one field: the old value when it still reads as the store's value, else the
            // store's string, encrypted for "password". For example, an old "secure": true reads
            // as "", so with "" in the store the true is kept. A password that could not be
            // decrypted reads as "" and is kept as it was stored.
            auto writeField = [&](const std::string& field) {
                std::string value = connection->GetValue(field);
                const bool password = field == "password";
                if (base) {
                    auto old = FindExact(*base, field);
                    if (old != base->MemberEnd() && ReadAs(old->value, password) == value) {
                        writer.Key(field.data(), static_cast<rapidjson::SizeType>(field.size()), true);
                        WriteValue(writer, old->value);
                        return;
                    }
                }
                // An empty password is written as "" without encryption; encryption is tried only
                // on a non-empty one.
                if (password && encryptPasswords && !value.empty()) {
                    value = EncryptStoredPassword(value);
                    encrypted = encrypted && !value.empty();
                }
                writer.Key(field.data(), static_cast<rapidjson::SizeType>(field.size()), true);
                WriteString(writer, value);
            };
            // Each listed field is always written, in this order, followed by the base's other
            // members in their file order, each through the same comparison.
            for (const char* field : kWrittenFields) writeField(field);
            if (base) {
                for (auto member = base->MemberBegin(); member != base->MemberEnd(); ++member) {
                    const std::string name = NameOf(member);
                    if (!IsWrittenField(name)) writeField(name);
                }
            }
            const OrderedStringMap& tokens = connection->GetClientTokens();
            // The default iterator is never compared, because every use first checks base.
            auto oldTokens = base ? base->FindMember("client_tokens") : Value::ConstMemberIterator();
            // The old array is kept when it loads as the same tokens, so its order and any extra
            // members survive. Otherwise a fresh array is written, or none when the store holds no
            // tokens.
            if (base && oldTokens != base->MemberEnd() && SameTokens(oldTokens->value, tokens)) {
                writer.Key("client_tokens");
                WriteValue(writer, oldTokens->value);
            } else if (!tokens.Empty()) {
                writer.Key("client_tokens");
                writer.StartArray();
                for (const auto& [key, value] : tokens.Entries()) {
                    writer.StartObject();
                    writer.Key("key");
                    WriteString(writer, key);
                    writer.Key("value");
                    WriteString(writer, value);
                    writer.EndObject();
                }
                writer.EndArray();
            }
            writer.EndObject();
        }
        // Untitled old profiles, then non-object old elements, follow the store's profiles.
        for (const Value* element : untitled) WriteValue(writer, *element);
        if (const Value* connections = previous.Array("connections")) {
            for (const Value& element : connections->GetArray()) {
                if (!element.IsObject()) WriteValue(writer, element);
            }
        }
        writer.EndArray();
    }
    // Unknown top-level members go after "connections", in their old order.
    previous.ForEachUnknownTopLevel([&](const Value& name, const Value& value) {
        WriteValue(writer, name);
        WriteValue(writer, value);
    });
    writer.EndObject();
    // Refusing the whole text keeps a password from being written without encryption.
    if (!encrypted) return false;
    text->assign(buffer.GetString(), buffer.GetSize());
    return true;
}
