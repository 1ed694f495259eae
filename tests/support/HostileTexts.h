// Strings that a USB device or a file name may hold and that a terminal would act on, each
// with how the loader shows it there. Shared by the tests of every output that shows a
// device's words: each checks the same table.
#pragma once

#include <string>
#include <vector>

struct HostileText {
    const char* name;
    std::wstring text;  // as the device reports it
    std::wstring shown; // as a terminal shows it
    // As JSON, and so the log, keeps it: exactly, but for what is not a character,
    // which becomes U+FFFD.
    std::wstring Kept() const {
        std::wstring kept = text;
        for (wchar_t& c : kept) {
            if (c >= 0xD800 && c <= 0xDFFF) {
                c = 0xFFFD;
            }
        }
        return kept;
    }
};

inline std::vector<HostileText> HostileTexts() {
    const std::wstring cjk(126, L'\u6f22'); // the longest string a USB descriptor holds
    return {
        {"ClearScreen", L"Unit \x1b[2J\x1b[H", L"Unit \\x1b[2J\\x1b[H"},
        {"WindowTitleWithBel", L"A\x1b]0;owned\x07Z", L"A\\x1b]0;owned\\x07Z"},
        {"TitleWithStringTerminator", L"\x1b]2;t\x1b\\", L"\\x1b]2;t\\x1b\\"},
        {"ForgedJsonLine", L"S1\n{\"port\": \"/dev/ttyACM9\", \"result\": \"complete\"}",
         L"S1\\n{\"port\": \"/dev/ttyACM9\", \"result\": \"complete\"}"},
        {"CarriageReturnOverwrite", L"failed\rcomplete", L"failed\\rcomplete"},
        {"PrintfConversions", L"%s%n%x%ls%hs%%", L"%s%n%x%ls%hs%%"},
        {"QuotesAndBackslashes", L"\"'\\x1b\\\\\"", L"\"'\\x1b\\\\\""},
        {"C1ControlsAndDelete",
         L"\u009b"
         L"31m\u0085\x7f",
         L"\\u009b31m\\u0085\\x7f"},
        {"BidiOverride", L"abc\u202edcb\u2066", L"abc\\u202edcb\\u2066"},
        {"LongestCjk", cjk, cjk},
        {"LoneSurrogate", std::wstring(L"a") + static_cast<wchar_t>(0xD800) + L"b", L"a\\ud800b"},
    };
}
