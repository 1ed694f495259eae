/*
 * Makes text fit to show on one terminal line by spelling out the characters that would act on the
 * terminal. EscapeControls goes through the text one character at a time and copies what needs no
 * escape; EscapeLines runs it on each line and puts the separator where the line feeds were.
 */
#include "escaped_text.h"

#include "utf8.h"

namespace {

bool IsUnpairedSurrogate(char32_t c) {
    // WidenAnsi's kept bytes are the one range of surrogates that the loader makes.
    return c >= 0xD800 && c <= 0xDFFF && !(c >= 0xDC80 && c <= 0xDCFF);
}

// `prefix` and the last `digits` hexadecimal digits of `c`.
void AppendEscape(std::wstring& out, const wchar_t* prefix, int digits, char32_t c) {
    out += prefix;
    // Highest digit first: 0x1B with 2 digits gives 1 at shift 4, then b at shift 0.
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
        out += L"0123456789abcdef"[(c >> shift) & 0xF];
    }
}

} // namespace

bool ActsOnTerminal(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::wstring EscapeControls(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        // NextCharacter advances at, so the units from start up to at are the character's own and
        // can be copied unchanged.
        const char32_t c = NextCharacter(text, at);
        if (c == '\n') {
            out += L"\\n";
        } else if (c == '\r') {
            out += L"\\r";
        } else if (c == '\t') {
            out += L"\\t";
        } else if (c < 0x20 || c == 0x7F) {
            AppendEscape(out, L"\\x", 2, c);
        } else if (ActsOnTerminal(c) || IsUnpairedSurrogate(c)) {
            AppendEscape(out, L"\\u", 4, c);
        } else {
            out.append(text.substr(start, at - start));
        }
    }
    return out;
}

std::wstring EscapeLines(std::wstring_view text, std::wstring_view separator) {
    std::wstring out;
    std::size_t start = 0;
    // "a\nb\n" with the separator "; " gives "a; b; ": a final line feed still adds a separator.
    for (std::size_t feed; (feed = text.find(L'\n', start)) != std::wstring_view::npos;
         start = feed + 1) {
        out += EscapeControls(text.substr(start, feed - start));
        out += separator;
    }
    return out + EscapeControls(text.substr(start));
}
