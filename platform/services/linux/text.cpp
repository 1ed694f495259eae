#include "../text.h"

#include <climits>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <locale>
#include <stdexcept>

namespace {

// A byte that did not decode, kept in wide text (the escape that UTF-8 file names use
// on other systems too: the low surrogates U+DC00 + byte).
constexpr wchar_t KeptByteBase = 0xDC00;

bool IsKeptByte(wchar_t wc) {
    return wc >= KeptByteBase && wc <= KeptByteBase + 0xFF;
}

// What the C library may decode that is no character: a surrogate, or a value past
// U+10FFFF (glibc's UTF-8 takes four-byte forms up to U+1FFFFF).
bool IsNoCharacter(wchar_t wc) {
    const auto c = static_cast<std::uint32_t>(wc);
    return (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF;
}

} // namespace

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
        if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2) ||
            (n != 0 && IsNoCharacter(wc))) {
            // Kept as it is; a decoded value that looks like a kept byte, or is no
            // character at all, is kept byte by byte too, so that every string comes back
            // unchanged and wide text holds only characters and kept bytes.
            const std::size_t taken =
                n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2) ? 1 : n;
            for (std::size_t k = 0; k < taken; ++k) {
                out +=
                    static_cast<wchar_t>(KeptByteBase + static_cast<unsigned char>(bytes[i + k]));
            }
            state = std::mbstate_t{};
            i += taken;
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

std::string FileSystemName(std::wstring_view path) {
    std::string out;
    out.reserve(path.size());
    std::mbstate_t state{};
    char buf[MB_LEN_MAX];
    for (wchar_t wc : path) {
        if (IsKeptByte(wc)) {
            out += static_cast<char>(wc - KeptByteBase);
            continue;
        }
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

std::wstring DisplayText(std::wstring_view text) {
    std::wstring out(text);
    for (wchar_t& wc : out) {
        if (IsKeptByte(wc)) {
            wc = L'\uFFFD';
        }
    }
    return out;
}

std::string NarrowForLocale(std::wstring_view text) {
    return FileSystemName(DisplayText(text));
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

std::wstring ArgumentText(std::string_view argument) {
    return WidenAnsi(argument);
}

std::string ArgumentBytes(std::wstring_view path) {
    return FileSystemName(path);
}
