/*
 * Formats wide text into fixed buffers and converts between the locale's bytes and wide text. The
 * formatter parses each conversion itself, takes its argument in order and adds the result to text
 * that stops at the buffer's size. WidenAnsi hides undecodable bytes in a reserved range of
 * characters, which FileSystemName turns back into bytes and DisplayText replaces for the reader.
 * Both directions follow the current LC_CTYPE, so UseUserLocale has to run before texts are
 * converted, and both ends of a round trip need the same locale.
 */
#include "../text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <locale>
#include <stdexcept>

namespace {

// A byte that did not decode, kept in wide text (the escape that UTF-8 file names use
// on other systems too: the low surrogates U+DC00 + byte).
constexpr wchar_t KeptByteBase = 0xDC00;

// The range has room for each byte value: 0xFF is kept as U+DCFF.
bool IsKeptByte(wchar_t wc) {
    return wc >= KeptByteBase && wc <= KeptByteBase + 0xFF;
}

// Output that stops growing at the caller's bound, however long the arguments are.
class BoundedText {
public:
    // The limit counts characters without the terminator; text never grows past it, so the
    // reserved space is enough.
    explicit BoundedText(std::size_t limit) : limit(limit) { text.reserve(limit); }
    void Add(wchar_t wc) {
        if (text.size() < limit) {
            text += wc;
        }
    }
    void Add(std::wstring_view part) {
        // Takes only what still fits: with limit 10 and 8 characters held, 2 more are added and
        // the rest is dropped silently.
        text.append(part.substr(0, limit - std::min(limit, text.size())));
    }
    void Pad(std::size_t n, wchar_t fill) {
        text.append(std::min(n, limit - std::min(limit, text.size())), fill);
    }
    const std::wstring& Text() const { return text; }

private:
    std::size_t limit;
    std::wstring text;
};

// One parsed conversion: "%-8.3ls" gives flags "-", width 8, precision 3, length "l" and type 's'.
// -1 means not given, which differs from 0: "%.0s" prints nothing.
struct Conversion {
    std::string flags;
    int width = -1;
    int precision = -1;
    std::string length; // "", "h", "hh", "l", "ll", "z", "j", "t", "L"
    wchar_t type = 0;
};

// Text with %s's width and precision: at most `precision` characters, padded to width.
void AddString(BoundedText& out, const Conversion& c, std::wstring_view text) {
    if (c.precision >= 0) {
        text = text.substr(0, static_cast<std::size_t>(c.precision));
    }
    // The comparison comes before the subtraction because the sizes are unsigned. Width 8 with
    // "COM3" pads 4; a text longer than its width is not cut.
    const std::size_t pad =
        c.width > 0 && static_cast<std::size_t>(c.width) > text.size() ? c.width - text.size() : 0;
    const bool left = c.flags.find('-') != std::string::npos;
    if (!left) {
        out.Pad(pad, L' ');
    }
    out.Add(text);
    if (left) {
        out.Pad(pad, L' ');
    }
}

// A number through the C library's 8-bit formatting, which cannot fail on text. Width
// and precision are capped: no message buffer is near that long, and the scratch text
// stays small.
template <typename T> void AddNumber(BoundedText& out, const Conversion& c, T value) {
    constexpr int MostDigits = 1024;
    // Rebuilds the conversion as narrow text, so "%08lX" reaches snprintf unchanged. The length
    // must match the type of the value passed, which the caller ensures.
    std::string narrowFormat = "%" + c.flags;
    if (c.width >= 0) {
        narrowFormat += std::to_string(std::min(c.width, MostDigits));
    }
    if (c.precision >= 0) {
        narrowFormat += "." + std::to_string(std::min(c.precision, MostDigits));
    }
    narrowFormat += c.length;
    narrowFormat += static_cast<char>(c.type);
    char small[128];
    const int n = std::snprintf(small, sizeof small, narrowFormat.c_str(), value);
    if (n < 0) {
        return;
    }
    std::string digits;
    // snprintf returns the full length even when it had to cut, so a result of 128 or more is
    // formatted again into a string of exactly that size plus the terminator.
    if (static_cast<std::size_t>(n) < sizeof small) {
        digits.assign(small, static_cast<std::size_t>(n));
    } else {
        digits.resize(static_cast<std::size_t>(n) + 1);
        std::snprintf(digits.data(), digits.size(), narrowFormat.c_str(), value);
        digits.resize(static_cast<std::size_t>(n));
    }
    for (char ch : digits) {
        out.Add(static_cast<wchar_t>(static_cast<unsigned char>(ch)));
    }
}

// Formats with Windows' meanings of the conversions; false for one it does not know.
bool Format(BoundedText& out, const wchar_t* format, va_list args) {
    // Arguments can only be read in order and with the right type. An unknown conversion therefore
    // ends the whole call, since what follows it could not be found.
    for (const wchar_t* p = format; *p != L'\0'; ++p) {
        if (*p != L'%') {
            out.Add(*p);
            continue;
        }
        ++p;
        if (*p == L'%') {
            out.Add(L'%');
            continue;
        }
        Conversion c;
        // The test for the terminator is needed: wcschr also finds L'\0', and the loop would run
        // past the end of the format.
        while (*p != L'\0' && std::wcschr(L"-+ #0", *p) != nullptr) {
            c.flags += static_cast<char>(*p++);
        }
        if (*p == L'*') {
            c.width = va_arg(args, int);
            // A negative width given as an argument means left alignment: -8 becomes the flag '-'
            // and width 8.
            if (c.width < 0) {
                c.flags += '-';
                c.width = -c.width;
            }
            ++p;
        } else {
            // Starts at 0 only if a digit follows, so that no width stays -1. The cap at 1048576
            // keeps the next multiplication by ten within an int.
            for (c.width = *p >= L'0' && *p <= L'9' ? 0 : -1; *p >= L'0' && *p <= L'9'; ++p) {
                c.width = std::min(c.width * 10 + (*p - L'0'), 1 << 20);
            }
        }
        if (*p == L'.') {
            ++p;
            if (*p == L'*') {
                // A negative precision is kept as it is and counts as not given, because later
                // tests ask for 0 or more.
                c.precision = va_arg(args, int);
                ++p;
            } else {
                // A point without digits means precision 0.
                for (c.precision = 0; *p >= L'0' && *p <= L'9'; ++p) {
                    c.precision = std::min(c.precision * 10 + (*p - L'0'), 1 << 20);
                }
            }
        }
        while (*p != L'\0' && std::wcschr(L"hlzjtL", *p) != nullptr) {
            c.length += static_cast<char>(*p++);
        }
        c.type = *p;
        const std::string& len = c.length;
        switch (c.type) {
        case L's':
            // "%hs" takes narrow text. Each byte becomes one character of the same value, with no
            // decoding by the locale.
            if (len == "h") {
                const char* bytes = va_arg(args, const char*);
                std::wstring text;
                for (const char* b = bytes != nullptr ? bytes : "(null)"; *b != '\0'; ++b) {
                    if (c.precision >= 0 && text.size() >= static_cast<std::size_t>(c.precision)) {
                        break;
                    }
                    text += static_cast<wchar_t>(static_cast<unsigned char>(*b));
                }
                AddString(out, c, text);
            } else if (len.empty() || len == "l") {
                const wchar_t* text = va_arg(args, const wchar_t*);
                const wchar_t* shown = text != nullptr ? text : L"(null)";
                std::size_t n = 0;
                while (shown[n] != L'\0' &&
                       (c.precision < 0 || n < static_cast<std::size_t>(c.precision))) {
                    ++n;
                }
                AddString(out, c, std::wstring_view(shown, n));
            } else {
                return false;
            }
            break;
        case L'c': {
            // Both kinds of character arrive promoted, hence int and wint_t rather than char and
            // wchar_t.
            const wchar_t ch =
                len == "h" ? static_cast<wchar_t>(static_cast<unsigned char>(va_arg(args, int)))
                           : static_cast<wchar_t>(va_arg(args, wint_t));
            AddString(out, c, std::wstring_view(&ch, 1));
            break;
        }
        case L'd':
        case L'i':
        case L'u':
        case L'x':
        case L'X':
        case L'o':
            // Arguments shorter than int arrive as int. The length stays in the format, so
            // snprintf narrows the value: "%hhx" with 0x1FF prints ff.
            if (len.empty() || len == "h" || len == "hh") {
                AddNumber(out, c, va_arg(args, int));
            } else if (len == "l") {
                AddNumber(out, c, va_arg(args, long));
            } else if (len == "ll" || len == "j") {
                AddNumber(out, c, va_arg(args, long long));
            } else if (len == "z" || len == "t") {
                AddNumber(out, c, va_arg(args, std::size_t));
            } else {
                return false;
            }
            break;
        case L'f':
        case L'F':
        case L'e':
        case L'E':
        case L'g':
        case L'G':
        case L'a':
        case L'A':
            if (len == "L") {
                AddNumber(out, c, va_arg(args, long double));
            } else if (len.empty() || len == "l") {
                // A double is passed the same way with or without "l", so the length is dropped.
                c.length.clear();
                AddNumber(out, c, va_arg(args, double));
            } else {
                return false;
            }
            break;
        case L'p':
            c.length.clear();
            AddNumber(out, c, va_arg(args, void*));
            break;
        // This also catches the terminator, before the loop's ++p could step over it.
        default:
            return false; // %n, an unknown letter, or a format cut short
        }
    }
    return true;
}

} // namespace

// Text that is too long is cut, not refused: with count 4, "12345" leaves "123" and returns 3. An
// unknown conversion empties the buffer and returns -1.
int swprintf_s(wchar_t* buffer, std::size_t count, const wchar_t* format, ...) {
    if (buffer == nullptr || count == 0 || format == nullptr) {
        return -1;
    }
    // One place is held back for the terminator written at the end.
    BoundedText out(count - 1);
    va_list args;
    va_start(args, format);
    const bool known = Format(out, format, args);
    va_end(args);
    if (!known) {
        buffer[0] = L'\0';
        return -1;
    }
    const std::wstring& text = out.Text();
    std::wmemcpy(buffer, text.data(), text.size());
    buffer[text.size()] = L'\0';
    return static_cast<int>(text.size());
}

const wchar_t* StrChrW(const wchar_t* text, wchar_t ch) {
    if (text == nullptr) {
        return nullptr;
    }
    return std::wcschr(text, ch);
}

std::wstring WidenAnsi(std::string_view bytes) {
    std::wstring out;
    out.reserve(bytes.size());
    std::mbstate_t state{};
    std::size_t i = 0;
    while (i < bytes.size()) {
        wchar_t wc = 0;
        // Returns -1 for bytes that are invalid and -2 for a character cut off by the end of the
        // input; both are far above any real length.
        const std::size_t n = std::mbrtowc(&wc, bytes.data() + i, bytes.size() - i, &state);
        if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2) ||
            (n != 0 && IsKeptByte(wc))) {
            // Kept as it is; a decoded character that looks like a kept byte is kept
            // byte by byte too, so that every string comes back unchanged.
            const std::size_t taken =
                n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2) ? 1 : n;
            // With UTF-8, a text ending in E2 82 has a cut-off character: E2 becomes U+DCE2, then
            // 82 fails alone and becomes U+DC82.
            for (std::size_t k = 0; k < taken; ++k) {
                out +=
                    static_cast<wchar_t>(KeptByteBase + static_cast<unsigned char>(bytes[i + k]));
            }
            // After a failure the state may hold half a character, which would spoil the decoding
            // of the next byte.
            state = std::mbstate_t{};
            i += taken;
        } else if (n == 0) {
            // mbrtowc reports a NUL as length 0, so the step of one byte is made here; NULs inside
            // the text are kept.
            out += L'\0';
            ++i;
        } else {
            out += wc;
            i += n;
        }
    }
    return out;
}

std::string FileSystemName(std::wstring_view path) {
    std::string out;
    out.reserve(path.size());
    std::mbstate_t state{};
    char buf[MB_LEN_MAX];
    for (wchar_t wc : path) {
        // Must come before wcrtomb, which would not give the single original byte: U+DCE2 becomes
        // E2 again.
        if (IsKeptByte(wc)) {
            out += static_cast<char>(wc - KeptByteBase);
            continue;
        }
        const std::size_t n = std::wcrtomb(buf, wc, &state);
        if (n == static_cast<std::size_t>(-1)) {
            // A character the locale cannot express becomes '?', so such a name does not come back
            // unchanged.
            out += '?';
            state = std::mbstate_t{};
        } else {
            out.append(buf, n);
        }
    }
    return out;
}

// For showing only: the original byte is lost, so the result no longer names the same file.
std::wstring DisplayText(std::wstring_view text) {
    std::wstring out(text);
    for (wchar_t& wc : out) {
        if (IsKeptByte(wc)) {
            wc = L'\uFFFD';
        }
    }
    return out;
}

// Replacing kept bytes first keeps undecodable bytes out of the output.
std::string NarrowForLocale(std::wstring_view text) {
    return FileSystemName(DisplayText(text));
}

void UseUserLocale() {
    // A program starts in the "C" locale; the empty name selects the one set in the environment,
    // and null means that it could not be set.
    const char* chosen = std::setlocale(LC_ALL, "");
    // Without a configured locale, file names and device texts are still UTF-8.
    if (chosen == nullptr || std::strcmp(std::setlocale(LC_CTYPE, nullptr), "C") == 0 ||
        std::strcmp(std::setlocale(LC_CTYPE, nullptr), "POSIX") == 0) {
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
    // File names given as wide text are converted with the C++ locale's character
    // conversion; take only that category, so that numbers stay unformatted.
    try {
        const std::locale user(std::setlocale(LC_CTYPE, nullptr));
        // The classic locale with only its character category taken from the user's.
        std::locale::global(std::locale(std::locale::classic(), user, std::locale::ctype));
    } catch (const std::runtime_error&) {
        // The C library knows the locale but the C++ library does not: keep the classic one.
    }
}

// Undecodable bytes are kept, so a file name given as an argument can still be opened through
// FileSystemName.
std::wstring ArgumentText(std::string_view argument) {
    return WidenAnsi(argument);
}
