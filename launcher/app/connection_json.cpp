#include "launcher/app/connection_json.h"

#include <rapidjson/document.h>
#include <rapidjson/encodings.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <string_view>
#include <unordered_set>

#include "launcher/app/cipher.h"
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

std::string StringOf(const Value& value) {
    return value.IsString() ? std::string(value.GetString(), value.GetStringLength()) : std::string();
}

std::string NameOf(const Value::ConstMemberIterator& member) {
    return std::string(member->name.GetString(), member->name.GetStringLength());
}

std::string MemberString(const Value& object, const char* name) {
    auto it = object.FindMember(name);
    return it == object.MemberEnd() ? std::string() : StringOf(it->value);
}

bool HasDuplicateMembers(const Value& object) {
    std::unordered_set<std::string_view> seen;
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
        if (!seen.emplace(it->name.GetString(), it->name.GetStringLength()).second) return true;
    }
    return false;
}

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
        if (!hasValue || name.empty()) continue;
        if (!stringValue.empty()) {
            store->SetParameter(name, stringValue);
        } else {
            store->SetBoolParameter(name, boolValue);
        }
    }
    return duplicate;
}

bool ReadConnection(const Value& element, ConnectionStore* store) {
    bool duplicate = HasDuplicateMembers(element);
    std::string title;
    for (auto member = element.MemberBegin(); member != element.MemberEnd(); ++member) {
        if (NameOf(member) == "title" && member->value.IsString()) {
            title = StringOf(member->value);
            break;
        }
    }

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

    if (title.empty()) return duplicate;
    for (auto member = element.MemberBegin(); member != element.MemberEnd(); ++member) {
        const std::string name = NameOf(member);
        if (name == "client_tokens") continue;
        std::string value = StringOf(member->value);
        if (name == "password" && !value.empty()) value = DecryptStoredPassword(value);
        store->SetConnectionValue(title, name, value);
    }
    return duplicate;
}

void WriteString(Writer& writer, const std::string& text) {
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()), true);
}

}  // namespace

ConnectionFileState ParseConnectionJson(const std::string& bytes, ConnectionStore* store) {
    const std::string::size_type nul = bytes.find('\0');
    const std::string text = bytes.substr(0, nul);

    Document document;
    // Iterative: a hostile nesting depth costs heap, never the stack.
    document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (document.HasParseError() || !document.IsObject()) return ConnectionFileState::Invalid;
    if (!store) return ConnectionFileState::Loaded;

    bool ambiguous = nul != std::string::npos || HasDuplicateMembers(document);
    ambiguous = ReadParameters(document, store) || ambiguous;

    auto connections = document.FindMember("connections");
    if (connections != document.MemberEnd() && connections->value.IsArray()) {
        for (const Value& element : connections->value.GetArray()) {
            if (element.IsObject()) ambiguous = ReadConnection(element, store) || ambiguous;
        }
    }
    return ambiguous ? ConnectionFileState::Ambiguous : ConnectionFileState::Loaded;
}

std::string ConnectionStoreToJson(const ConnectionStore* store, bool encryptPasswords) {
    std::string text;
    return WriteConnectionJson(store, encryptPasswords, &text) ? text : std::string();
}

bool WriteConnectionJson(const ConnectionStore* store, bool encryptPasswords, std::string* text) {
    if (!store || !text) return false;
    bool encrypted = true;
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    writer.SetIndent(' ', 4);

    writer.StartObject();
    writer.Key("parameters");
    writer.StartArray();
    for (const std::string& name : store->GetBoolParameterNames()) {
        writer.StartObject();
        writer.Key("name");
        WriteString(writer, name);
        writer.Key("value");
        writer.Bool(store->GetBoolParameter(name, false));
        writer.EndObject();
    }
    for (const std::string& name : store->GetParameterNames()) {
        writer.StartObject();
        writer.Key("name");
        WriteString(writer, name);
        writer.Key("value");
        WriteString(writer, store->GetParameter(name));
        writer.EndObject();
    }
    writer.EndArray();

    const std::vector<std::string> titles = store->GetTitles();
    if (!titles.empty()) {
        writer.Key("connections");
        writer.StartArray();
        for (const std::string& title : titles) {
            const Connection* connection = store->FindConnection(title);
            if (!connection) continue;
            writer.StartObject();
            writer.Key("title");
            WriteString(writer, title);
            for (const char* field : kWrittenFields) {
                std::string value = connection->GetValue(field);
                if (std::string_view(field) == "password" && encryptPasswords && !value.empty()) {
                    value = EncryptStoredPassword(value);
                    encrypted = encrypted && !value.empty();
                }
                writer.Key(field);
                WriteString(writer, value);
            }
            const OrderedStringMap& tokens = connection->GetClientTokens();
            if (!tokens.Empty()) {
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
        writer.EndArray();
    }
    writer.EndObject();
    if (!encrypted) return false;
    text->assign(buffer.GetString(), buffer.GetSize());
    return true;
}
