#include "json.h"

#include "console_output.h"
#include "escaped_text.h"
#include "utf8.h"

std::string JsonQuoted(const std::wstring& text) {
    std::string out = "\"";
    for (std::size_t at = 0; at < text.size();) {
        char32_t c = NextCharacter(text, at);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            c = 0xFFFD; // not a character: JSON text must be valid UTF-8
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (ActsOnTerminal(c)) {
            // Escaped, the text is exact all the same, and a log shown on a terminal cannot
            // act on it: C1 controls are commands to some terminals too.
            char escaped[16]; // room for any value, though only control characters come here
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            AppendUtf8(out, c);
        }
    }
    return out + "\"";
}

JsonObject& JsonObject::Member(const char* name, const std::string& encodedValue) {
    if (!members.empty()) {
        members += ", ";
    }
    members += JsonQuoted(std::wstring(name, name + std::char_traits<char>::length(name)));
    members += ": ";
    members += encodedValue;
    return *this;
}

JsonObject& JsonObject::Text(const char* name, const std::wstring& value) {
    return Member(name, JsonQuoted(value));
}

JsonObject& JsonObject::Number(const char* name, std::uint64_t value) {
    return Member(name, std::to_string(value));
}

JsonObject& JsonObject::Flag(const char* name, bool value) {
    return Member(name, value ? "true" : "false");
}

JsonObject& JsonObject::Null(const char* name) {
    return Member(name, "null");
}

JsonObject& JsonObject::Objects(const char* name, const std::vector<JsonObject>& values) {
    std::string list = "[";
    for (const JsonObject& value : values) {
        list += (list.size() > 1 ? ", " : "") + value.Encoded();
    }
    return Member(name, list + "]");
}

JsonObject& JsonObject::Texts(const char* name, const std::vector<std::wstring>& values) {
    std::string list = "[";
    for (const std::wstring& value : values) {
        list += (list.size() > 1 ? ", " : "") + JsonQuoted(value);
    }
    return Member(name, list + "]");
}

std::string JsonObject::Encoded() const {
    return "{" + members + "}";
}

void PrintJson(std::FILE* stream, const JsonObject& object) {
    WriteUtf8Line(stream, object.Encoded());
}
