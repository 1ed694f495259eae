/*
 * Turns the text of a station log into records. ReadStationLog takes the file line by line and
 * hands each line to ReadStationLogLine, which has a FlatObjectReader parse it into a map of
 * members and then picks a record's fields out of the map by name. The parser's steps share one
 * cursor, `at`: a step that succeeds leaves it just past what it read, and a string or value that
 * cannot be read ends the parse of the whole line. A refused line yields no partial record.
 */
#include "StationLogReader.h"

#include "../platform/services/path_name.h"

#include <charconv>
#include <fstream>
#include <map>

namespace {

// Appends `c` to wide text, as a surrogate pair where wchar_t holds UTF-16.
void AppendCharacter(std::wstring& out, char32_t c) {
    // For U+1F600 the subtraction leaves 0xF600: its upper bits, 0x3D, give 0xD83D and its lower
    // ten, 0x200, give 0xDE00. With a wider wchar_t the character is appended as one element.
    if constexpr (sizeof(wchar_t) == 2) {
        if (c > 0xFFFF) {
            c -= 0x10000;
            out += static_cast<wchar_t>(0xD800 + (c >> 10));
            out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
            return;
        }
    }
    out += static_cast<wchar_t>(c);
}

bool IsHighSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// A reader of one line of JSON text; each step returns false at the first thing that
// is not as StationLogLine writes it.
class FlatObjectReader {
public:
    explicit FlatObjectReader(std::string_view text) : text(text) {}

    using Value = std::pair<std::wstring, std::optional<std::uint64_t>>; // text, or number
    // A comma must be followed by another member, so `{"a":1,}` is refused when ReadString finds
    // no quote. On false, `members` may still hold what was read before the failure.
    bool ReadObject(std::map<std::string, Value>& members) {
        SkipSpace();
        if (!Take('{')) {
            return false;
        }
        SkipSpace();
        if (Take('}')) {
            return AtEnd();
        }
        for (;;) {
            std::wstring name;
            Value value;
            SkipSpace();
            // The comma operators skip space between the steps, while the || chain keeps the steps
            // in order and stops at the first that fails.
            if (!ReadString(name) || (SkipSpace(), !Take(':')) ||
                (SkipSpace(), !ReadValue(value))) {
                return false;
            }
            // A name given twice keeps its last value. The whole pair is replaced, so text from
            // one and a number from the other never mix.
            members[Narrow(name)] = std::move(value);
            SkipSpace();
            if (Take('}')) {
                return AtEnd();
            }
            if (!Take(',')) {
                return false;
            }
        }
    }

private:
    // Space after the closing brace is allowed, which also admits the CR that a CR LF line still
    // has after getline; anything else there refuses the line.
    bool AtEnd() {
        SkipSpace();
        return at == text.size();
    }

    void SkipSpace() {
        while (at < text.size() &&
               (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) {
            ++at;
        }
    }

    bool Take(char c) {
        if (at < text.size() && text[at] == c) {
            ++at;
            return true;
        }
        return false;
    }

    // A quote starts text and leaves the number empty; anything else must start with a digit. So
    // `true`, `null`, nested objects and arrays, and negative numbers are refused here, while
    // `1.5` stops at the point and is refused by ReadObject, which finds neither comma nor brace.
    bool ReadValue(Value& value) {
        if (at < text.size() && text[at] == '"') {
            return ReadString(value.first);
        }
        std::uint64_t number = 0;
        const char* begin = text.data() + at;
        const char* end = text.data() + text.size();
        const auto [past, error] = std::from_chars(begin, end, number);
        // A whole number as JSON writes it: no sign, no leading zero.
        if (error != std::errc() || (*begin == '0' && past - begin > 1)) {
            return false;
        }
        at += static_cast<std::size_t>(past - begin);
        value.second = number;
        return true;
    }

    bool ReadHex4(char32_t& unit) {
        // The subtraction cannot wrap, as `at` never passes the end of the text. from_chars stops
        // quietly at a character that is no hex digit, as in `00g1`, so where it stopped is
        // checked as well.
        if (text.size() - at < 4) {
            return false;
        }
        unsigned value = 0;
        const auto [past, error] =
            std::from_chars(text.data() + at, text.data() + at + 4, value, 16);
        if (error != std::errc() || past != text.data() + at + 4) {
            return false;
        }
        at += 4;
        unit = value;
        return true;
    }

    // After a backslash: one escaped character, a surrogate pair made one.
    bool ReadEscape(std::wstring& out) {
        if (at >= text.size()) {
            return false;
        }
        const char e = text[at++];
        // The two strings run in parallel: `n`, at index 5 of `simple`, gives the line feed at
        // index 5 of `meaning`.
        const char* simple = "\"\\/bfnrt";
        const char* meaning = "\"\\/\b\f\n\r\t";
        for (int i = 0; simple[i] != 0; ++i) {
            if (e == simple[i]) {
                out += static_cast<wchar_t>(meaning[i]);
                return true;
            }
        }
        char32_t c = 0;
        if (e != 'u' || !ReadHex4(c)) {
            return false;
        }
        if (IsHighSurrogate(c) && text.substr(at, 2) == "\\u") {
            const std::size_t pairAt = at;
            at += 2;
            char32_t low = 0;
            if (ReadHex4(low) && IsLowSurrogate(low)) {
                AppendCharacter(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
                return true;
            }
            at = pairAt;
        }
        // A surrogate alone is no character.
        AppendCharacter(out, IsHighSurrogate(c) || IsLowSurrogate(c) ? 0xFFFD : c);
        return true;
    }

    // One character of UTF-8, shortest form only.
    bool ReadUtf8(std::wstring& out) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // C0 and C1 could begin only overlong forms, and F5 upward only values past U+10FFFF; like
        // a stray continuation byte, they get length 0.
        const int length = lead < 0x80                   ? 1
                           : lead >= 0xC2 && lead < 0xE0 ? 2
                           : lead >= 0xE0 && lead < 0xF0 ? 3
                           : lead >= 0xF0 && lead < 0xF5 ? 4
                                                         : 0;
        if (length == 0 || text.size() - at < static_cast<std::size_t>(length)) {
            return false;
        }
        // The mask keeps the lead byte's payload bits. For E2 82 AC the length is 3 and the mask
        // 0x0F, so `c` goes from 0x2 to 0x82 to 0x20AC.
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (int i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            c = (c << 6) | (next & 0x3F);
        }
        // Indexed by length, the smallest value that needs that many bytes: E0 80 80 decodes to 0,
        // which is below 0x800, and is refused.
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < least[length] || c > 0x10FFFF || IsHighSurrogate(c) || IsLowSurrogate(c)) {
            return false;
        }
        at += static_cast<std::size_t>(length);
        AppendCharacter(out, c);
        return true;
    }

    bool ReadString(std::wstring& out) {
        if (!Take('"')) {
            return false;
        }
        while (at < text.size()) {
            const char c = text[at];
            if (c == '"') {
                ++at;
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20) {
                return false; // JSON escapes every control character
            }
            if (c == '\\') {
                ++at;
                if (!ReadEscape(out)) {
                    return false;
                }
            } else if (!ReadUtf8(out)) {
                return false;
            }
        }
        return false;
    }

    // Member names are ASCII; another name is kept lossy, as one this reader passes over.
    static std::string Narrow(const std::wstring& name) {
        std::string narrow;
        for (const wchar_t c : name) {
            narrow += c < 0x80 ? static_cast<char>(c) : '?';
        }
        return narrow;
    }

    std::string_view text;
    std::size_t at = 0;
};

} // namespace

std::optional<StationLogRecord> ReadStationLogLine(std::string_view line) {
    std::map<std::string, FlatObjectReader::Value> members;
    if (!FlatObjectReader(line).ReadObject(members)) {
        return std::nullopt;
    }
    StationLogRecord record;
    bool whole = true;
    const auto text = [&](const char* name, std::wstring& field) {
        const auto found = members.find(name);
        // The checks run left to right, so `found` is dereferenced only when the member exists.
        // Once one field is missing or of the wrong kind, `whole` stays false and the later fields
        // are left alone.
        whole = whole && found != members.end() && !found->second.second;
        if (whole) {
            field = found->second.first;
        }
    };
    const auto number = [&](const char* name, std::uint64_t& field) {
        const auto found = members.find(name);
        whole = whole && found != members.end() && found->second.second;
        if (whole) {
            field = *found->second.second;
        }
    };
    text("port", record.port);
    text("unit", record.unit);
    text("usb_port", record.usbPort);
    text("file", record.file);
    text("sha256", record.sha256);
    number("records_sent", record.recordsSent);
    number("records_total", record.recordsTotal);
    text("result", record.result);
    text("message", record.message);
    text("started", record.started);
    text("ended", record.ended);
    if (!whole) {
        return std::nullopt;
    }
    return record;
}

StationLogContents ReadStationLog(const std::wstring& path) {
    StationLogContents contents;
    // Opened for reading only, sharing it with every writer.
    std::ifstream in(SystemPath(path), std::ios::binary);
    if (!in) {
        contents.problem = L"cannot be read";
        return contents;
    }
    // Line by line: a log grows with every unit for as long as the line runs.
    for (std::string line; std::getline(in, line);) {
        // Without its line feed, the last line may be one still being written.
        const bool finished = !in.eof();
        if (const auto record = ReadStationLogLine(line)) {
            contents.records.push_back(*record);
        } else if (finished) {
            ++contents.skipped;
        }
    }
    // A read that fails midway keeps the records gathered before it, with `problem` set beside
    // them.
    if (in.bad()) {
        contents.problem = L"cannot be read";
    }
    return contents;
}
