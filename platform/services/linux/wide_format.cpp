#include "../text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <string>

namespace {

// Output that stops growing at the caller's bound, however long the arguments are.
class BoundedText {
public:
    explicit BoundedText(std::size_t limit) : limit(limit) { text.reserve(limit); }
    void Add(wchar_t wc) {
        if (text.size() < limit) {
            text += wc;
        }
    }
    void Add(std::wstring_view part) {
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

// The digits of "%5d", the stars in "%*.*ls": reads what comes between the "%" and the
// conversion letter into `c`, taking a star's value from the arguments.
const wchar_t* ReadConversion(const wchar_t* p, Conversion& c, va_list* args) {
    while (*p != L'\0' && std::wcschr(L"-+ #0", *p) != nullptr) {
        c.flags += static_cast<char>(*p++);
    }
    if (*p == L'*') {
        c.width = va_arg(*args, int);
        if (c.width < 0) {
            c.flags += '-';
            c.width = -c.width;
        }
        ++p;
    } else {
        for (c.width = *p >= L'0' && *p <= L'9' ? 0 : -1; *p >= L'0' && *p <= L'9'; ++p) {
            c.width = std::min(c.width * 10 + (*p - L'0'), 1 << 20);
        }
    }
    if (*p == L'.') {
        ++p;
        if (*p == L'*') {
            c.precision = va_arg(*args, int);
            ++p;
        } else {
            for (c.precision = 0; *p >= L'0' && *p <= L'9'; ++p) {
                c.precision = std::min(c.precision * 10 + (*p - L'0'), 1 << 20);
            }
        }
    }
    while (*p != L'\0' && std::wcschr(L"hlzjtL", *p) != nullptr) {
        c.length += static_cast<char>(*p++);
    }
    c.type = *p;
    return p;
}

// %s and %c: "%hs" is 8-bit text, "%s" and "%ls" wide text, as on Windows.
bool AddText(BoundedText& out, const Conversion& c, va_list* args) {
    const std::string& len = c.length;
    if (c.type == L'c') {
        const wchar_t ch =
            len == "h" ? static_cast<wchar_t>(static_cast<unsigned char>(va_arg(*args, int)))
                       : static_cast<wchar_t>(va_arg(*args, wint_t));
        AddString(out, c, std::wstring_view(&ch, 1));
        return true;
    }
    if (len == "h") {
        const char* bytes = va_arg(*args, const char*);
        std::wstring text;
        for (const char* b = bytes != nullptr ? bytes : "(null)"; *b != '\0'; ++b) {
            if (c.precision >= 0 && text.size() >= static_cast<std::size_t>(c.precision)) {
                break;
            }
            text += static_cast<wchar_t>(static_cast<unsigned char>(*b));
        }
        AddString(out, c, text);
        return true;
    }
    if (len.empty() || len == "l") {
        const wchar_t* text = va_arg(*args, const wchar_t*);
        const wchar_t* shown = text != nullptr ? text : L"(null)";
        std::size_t n = 0;
        while (shown[n] != L'\0' &&
               (c.precision < 0 || n < static_cast<std::size_t>(c.precision))) {
            ++n;
        }
        AddString(out, c, std::wstring_view(shown, n));
        return true;
    }
    return false;
}

bool AddInteger(BoundedText& out, const Conversion& c, va_list* args) {
    const std::string& len = c.length;
    if (len.empty() || len == "h" || len == "hh") {
        AddNumber(out, c, va_arg(*args, int));
    } else if (len == "l") {
        AddNumber(out, c, va_arg(*args, long));
    } else if (len == "ll" || len == "j") {
        AddNumber(out, c, va_arg(*args, long long));
    } else if (len == "z" || len == "t") {
        AddNumber(out, c, va_arg(*args, std::size_t));
    } else {
        return false;
    }
    return true;
}

bool AddFloatingPoint(BoundedText& out, Conversion c, va_list* args) {
    if (c.length == "L") {
        AddNumber(out, c, va_arg(*args, long double));
    } else if (c.length.empty() || c.length == "l") {
        c.length.clear();
        AddNumber(out, c, va_arg(*args, double));
    } else {
        return false;
    }
    return true;
}

// One argument by its conversion; false for a conversion that Windows does not know.
bool AddArgument(BoundedText& out, Conversion c, va_list* args) {
    switch (c.type) {
    case L's':
    case L'c':
        return AddText(out, c, args);
    case L'd':
    case L'i':
    case L'u':
    case L'x':
    case L'X':
    case L'o':
        return AddInteger(out, c, args);
    case L'f':
    case L'F':
    case L'e':
    case L'E':
    case L'g':
    case L'G':
    case L'a':
    case L'A':
        return AddFloatingPoint(out, c, args);
    case L'p':
        c.length.clear();
        AddNumber(out, c, va_arg(*args, void*));
        return true;
    default:
        return false; // %n, an unknown letter, or a format cut short
    }
}

// Formats with Windows' meanings of the conversions; false for one it does not know.
bool Format(BoundedText& out, const wchar_t* format, va_list* args) {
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
        p = ReadConversion(p, c, args);
        if (!AddArgument(out, c, args)) {
            return false;
        }
    }
    return true;
}

} // namespace

int swprintf_s(wchar_t* buffer, std::size_t count, const wchar_t* format, ...) {
    if (buffer == nullptr || count == 0 || format == nullptr) {
        return -1;
    }
    BoundedText out(count - 1);
    va_list args;
    va_start(args, format);
    const bool known = Format(out, format, &args);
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
