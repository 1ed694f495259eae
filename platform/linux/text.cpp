#include "../text.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdarg>
#include <cstring>
#include <cwchar>
#include <locale>
#include <stdexcept>
#include <vector>

namespace {

// glibc reads %s as 8-bit text and %ls as wide; Windows reads %s as wide and %hs as
// 8-bit. Rewrite each conversion so that it keeps its Windows meaning.
std::wstring ToGlibcFormat(const wchar_t* format) {
    std::wstring out;
    for (const wchar_t* p = format; *p != L'\0'; ++p) {
        out += *p;
        if (*p != L'%') {
            continue;
        }
        ++p;
        if (*p == L'%') {
            out += *p;
            continue;
        }
        // Flags, width and precision pass through unchanged.
        while (*p != L'\0' && std::wcschr(L"-+ #0123456789.*", *p) != nullptr) {
            out += *p++;
        }
        if (*p == L'h' && p[1] == L's') {
            out += L's';
            ++p;
        } else if (*p == L's') {
            out += L"ls";
        } else if (*p == L'\0') {
            break;
        } else {
            out += *p;
        }
    }
    return out;
}

} // namespace

int swprintf_s(wchar_t* buffer, std::size_t count, const wchar_t* format, ...) {
    if (buffer == nullptr || count == 0 || format == nullptr) {
        return -1;
    }
    const std::wstring glibcFormat = ToGlibcFormat(format);
    std::vector<wchar_t> scratch(count + 256);
    for (;;) {
        va_list args;
        va_start(args, format);
        const int n = std::vswprintf(scratch.data(), scratch.size(), glibcFormat.c_str(), args);
        va_end(args);
        if (n >= 0) {
            const std::size_t kept = std::min<std::size_t>(static_cast<std::size_t>(n), count - 1);
            std::wmemcpy(buffer, scratch.data(), kept);
            buffer[kept] = L'\0';
            return static_cast<int>(kept);
        }
        // vswprintf fails both for a result that does not fit and for text that does
        // not convert; grow to a sane bound, then give up with an empty result.
        if (scratch.size() >= (1u << 20)) {
            buffer[0] = L'\0';
            return -1;
        }
        scratch.resize(scratch.size() * 4);
    }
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
        const std::size_t n = std::mbrtowc(&wc, bytes.data() + i, bytes.size() - i, &state);
        if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) {
            out += L'\uFFFD';
            state = std::mbstate_t{};
            ++i;
        } else if (n == 0) {
            out += L'\0';
            ++i;
        } else {
            out += wc;
            i += n;
        }
    }
    return out;
}

std::string NarrowForLocale(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    std::mbstate_t state{};
    char buf[MB_LEN_MAX];
    for (wchar_t wc : text) {
        const std::size_t n = std::wcrtomb(buf, wc, &state);
        if (n == static_cast<std::size_t>(-1)) {
            out += '?';
            state = std::mbstate_t{};
        } else {
            out.append(buf, n);
        }
    }
    return out;
}

void UseUserLocale() {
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
        std::locale::global(std::locale(std::locale::classic(), user, std::locale::ctype));
    } catch (const std::runtime_error&) {
        // The C library knows the locale but the C++ library does not: keep the classic one.
    }
}
