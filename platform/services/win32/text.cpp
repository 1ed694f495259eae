/*
 * Converts between wide text and bytes, in the ANSI code page and in UTF-8. On the code page side
 * a byte that does not decode is carried in the text as a code of its own, which FileSystemName
 * turns back into the byte and DisplayText replaces for showing. The UTF-8 side keeps no such
 * bytes: what is malformed becomes U+FFFD. The argument functions are the UTF-8 ones under names
 * that say what the text is for.
 */
#include "../text.h"

#include "../utf8.h"

#include <clocale>
#include <cstdarg>
#include <cstdint>

namespace {

// A byte that does not decode is kept as U+DC00 plus its value, as on Linux.
constexpr wchar_t KeptByteBase = 0xDC00;

bool IsKeptByte(wchar_t ch) {
    return ch >= KeptByteBase + 0x80 && ch <= KeptByteBase + 0xFF;
}

// Decodes `bytes` whole in the ANSI code page; false when some byte does not decode.
bool DecodeStrictly(std::string_view bytes, std::wstring& text) {
    const int size = static_cast<int>(bytes.size());
    const int length =
        MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    // With MB_ERR_INVALID_CHARS a bad byte makes the length 0 instead of being replaced. No bytes
    // at all also give 0, so callers deal with empty input themselves. `text` is untouched on
    // false.
    if (length <= 0) {
        return false;
    }
    text.resize(static_cast<std::size_t>(length));
    MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), size, text.data(), length);
    return true;
}

// Wide text in the ANSI code page; a character it cannot encode becomes '?'.
std::string EncodeForCodePage(std::wstring_view text) {
    // The system call treats a size of 0 as an error.
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length =
        WideCharToMultiByte(CP_ACP, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
    return bytes;
}

} // namespace

std::wstring WidenAnsi(std::string_view bytes) {
    std::wstring text;
    // The usual case: everything decodes in one go, and the slow loop below is not needed.
    if (bytes.empty() || DecodeStrictly(bytes, text)) {
        return text;
    }
    // Character by character: the shortest run of bytes that decodes (a code page's
    // characters are at most 4 bytes long), or else the first byte kept as it is.
    text.clear();
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::wstring character;
        std::size_t used = 0;
        for (std::size_t length = 1; length <= 4 && at + length <= bytes.size(); ++length) {
            // In code page 932 the byte 0x83 alone fails, but 0x83 0x41 decodes, so two bytes are
            // used.
            if (DecodeStrictly(bytes.substr(at, length), character)) {
                used = length;
                break;
            }
        }
        if (used == 0) {
            // Byte 0x81 becomes U+DC81. Without the unsigned cast a negative char would land below
            // the base.
            text += static_cast<wchar_t>(KeptByteBase + static_cast<unsigned char>(bytes[at]));
            used = 1;
        } else {
            text += character;
        }
        at += used;
    }
    return text;
}

std::string FileSystemName(std::wstring_view path) {
    std::string bytes;
    std::size_t runStart = 0;
    // Goes one past the end, so that the last run is written as well. For a, U+DC81, b the stop at
    // 1 writes a and the byte 0x81, and the stop at 3 writes b.
    for (std::size_t at = 0; at <= path.size(); ++at) {
        if (at < path.size() && !IsKeptByte(path[at])) {
            continue;
        }
        bytes += EncodeForCodePage(path.substr(runStart, at - runStart));
        if (at < path.size()) {
            bytes += static_cast<char>(path[at] - KeptByteBase);
        }
        runStart = at + 1;
    }
    return bytes;
}

std::wstring DisplayText(std::wstring_view text) {
    std::wstring shown(text);
    for (wchar_t& ch : shown) {
        if (IsKeptByte(ch)) {
            ch = 0xFFFD;
        }
    }
    return shown;
}

// For messages, not for opening files: kept bytes are lost here, where FileSystemName restores
// them.
std::string NarrowForLocale(std::wstring_view text) {
    return EncodeForCodePage(DisplayText(text));
}

void UseUserLocale() {
    std::setlocale(LC_ALL, "");
}

// Formats into `buffer`, cutting what does not fit, and returns the number of characters stored
// without the closing null; -1 for a null pointer or no room at all.
int LayerSwprintfS(wchar_t* buffer, std::size_t count, const wchar_t* format, ...) {
    if (buffer == nullptr || count == 0 || format == nullptr) {
        return -1;
    }
    va_list args;
    va_start(args, format);
    const int stored = _vsnwprintf_s(buffer, count, _TRUNCATE, format, args);
    va_end(args);
    // A cut also comes back as a negative number, so the length is measured instead: "hello" into
    // 4 places stores "hel" and returns 3.
    return stored >= 0 ? stored : static_cast<int>(std::wcslen(buffer));
}

std::string Utf8Text(std::wstring_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    // NextCharacter moves `at` on, so the loop has no step of its own.
    for (std::size_t at = 0; at < text.size();) {
        AppendUtf8(bytes, NextCharacter(text, at));
    }
    return bytes;
}

std::wstring WidenUtf8(std::string_view bytes) {
    std::wstring text;
    text.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        // Also gives 2 for bytes 0x80 to 0xC1, which cannot lead a character; the range check in
        // `whole` refuses them, and those from 0xF5 up.
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        std::uint32_t c = length == 1   ? lead
                          : length == 2 ? lead & 0x1F
                          : length == 3 ? lead & 0x0F
                                        : lead & 0x07;
        bool whole = (lead < 0x80 || lead >= 0xC2) && lead < 0xF5 && at + length <= bytes.size();
        for (std::size_t k = 1; whole && k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[at + k]);
            whole = (next & 0xC0) == 0x80;
            // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            c = (c << 6) | (next & 0x3F);
        }
        // Refuses characters spelled longer than needed and those past U+10FFFF. A surrogate in
        // three bytes passes, so an unpaired one written by Utf8Text comes back as it was.
        if (!whole || (length == 3 && c < 0x800) ||
            (length == 4 && (c < 0x10000 || c > 0x10FFFF))) {
            text += L'\uFFFD';
            // Only one byte is skipped, so a good character after a broken one is not lost: E2 82
            // 41 gives two U+FFFD and then A.
            ++at;
            continue;
        }
        if (c >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600, which makes the pair D83D DE00.
            text += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
            text += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            text += static_cast<wchar_t>(c);
        }
        at += length;
    }
    return text;
}

// Arguments are UTF-8 here, as CommandLineUtf8 makes them, not in the ANSI code page.
std::wstring ArgumentText(std::string_view argument) {
    return WidenUtf8(argument);
}

// The way back from ArgumentText.
std::string ArgumentBytes(std::wstring_view path) {
    return Utf8Text(path);
}
