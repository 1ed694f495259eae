/*
 * Builds JSON as text. Each adder encodes its value and hands it to Member, which appends to the
 * one string the object keeps and returns the object so that calls chain. The braces are added
 * only in Encoded, so an object can be encoded at any point and nested in another through Objects.
 */
#include "JsonOutput.h"

namespace {

// Expects a code point JsonQuoted has already checked. U+00E9 takes two bytes: 0xC0 | 3 gives
// 0xC3, and 0x80 | 0x29 gives 0xA9.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::string JsonQuoted(const std::wstring& text) {
    std::string out = "\"";
    for (const wchar_t wide : text) {
        char32_t c = static_cast<char32_t>(wide);
        // Each wchar_t is taken as a whole code point, so a surrogate pair becomes two replacement
        // characters.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            c = 0xFFFD; // not a character: JSON text must be valid UTF-8
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            AppendUtf8(out, c);
        }
    }
    return out + "\"";
}

// The value goes in as it stands, so it must already be valid JSON. A repeated name is not
// noticed.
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
        // A size above 1 means an object already follows the bracket, as even an empty one encodes
        // to {}.
        list += (list.size() > 1 ? ", " : "") + value.Encoded();
    }
    return Member(name, list + "]");
}

std::string JsonObject::Encoded() const {
    return "{" + members + "}";
}

void PrintJson(std::FILE* stream, const JsonObject& object) {
    std::fprintf(stream, "%s\n", object.Encoded().c_str());
}
