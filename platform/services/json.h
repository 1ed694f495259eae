// One JSON object per command, for scripts: built member by member, printed on one line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class JsonObject {
public:
    JsonObject& Text(const char* name, const std::wstring& value);
    JsonObject& Number(const char* name, std::uint64_t value);
    JsonObject& Flag(const char* name, bool value);
    JsonObject& Null(const char* name);
    JsonObject& Objects(const char* name, const std::vector<JsonObject>& values);
    JsonObject& Texts(const char* name, const std::vector<std::wstring>& values);
    std::string Encoded() const;

private:
    JsonObject& Member(const char* name, const std::string& encodedValue);
    std::string members;
};

// A JSON string literal of `text`, in UTF-8.
std::string JsonQuoted(const std::wstring& text);

void PrintJson(std::FILE* stream, const JsonObject& object);
