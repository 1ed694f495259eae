#include "../../platform/services/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(SwprintfS, GivesEachConversionItsWindowsMeaning) {
    wchar_t buffer[255];
    swprintf_s(buffer, 255, L"%s|%hs|%ls|%d|%2.0f %%", L"wide", "narrow", L"also wide", -7, 0.1f);
    EXPECT_STREQ(buffer, L"wide|narrow|also wide|-7| 0 %");
    swprintf_s(buffer, 255, L"%2.0f %%", 99.6f);
    EXPECT_STREQ(buffer, L"100 %");
}

TEST(SwprintfS, CutsTextThatDoesNotFitAndNeverWritesPastTheBuffer) {
    wchar_t buffer[20];
    std::fill(std::begin(buffer), std::end(buffer), L'#');
    const std::wstring longText(1000, L'x');
    const int stored = swprintf_s(buffer, 10, L"ab%s", longText.c_str());
    EXPECT_EQ(stored, 9);
    EXPECT_EQ(std::wstring(buffer), L"abxxxxxxx");
    EXPECT_EQ(buffer[10], L'#');
}

TEST(SwprintfS, NarrowTextKeepsEveryByteAndNeverFails) {
    wchar_t buffer[255];
    // A record byte that is not text in the locale: one character per byte.
    EXPECT_EQ(swprintf_s(buffer, 255, L"Line #: %d\t%hs", 7, "lat\xe9 \xc3\xa9"), 17);
    EXPECT_STREQ(buffer, L"Line #: 7\tlat\u00e9 \u00c3\u00a9");
    // Longer than the buffer: cut, never failed.
    const std::string record(100000, '\xe9');
    EXPECT_EQ(swprintf_s(buffer, 255, L"Line #: %d\t%hs", 1, record.c_str()), 254);
    EXPECT_EQ(std::wstring(buffer), L"Line #: 1\t" + std::wstring(244, L'\u00e9'));
    EXPECT_EQ(swprintf_s(buffer, 255, L"[%5.2hs|%-4s|%*d]", "abc", L"w", 3, 9), 16);
    EXPECT_STREQ(buffer, L"[   ab|w   |  9]");
    // A conversion it does not know is a bad argument, not a silent guess.
    EXPECT_EQ(swprintf_s(buffer, 255, L"%q", 1), -1);
    EXPECT_STREQ(buffer, L"");
}

TEST(WidenAnsi, DecodesTheLocaleAndKeepsBytesThatDoNotDecode) {
    EXPECT_EQ(WidenAnsi("PIC18F"), L"PIC18F");
    EXPECT_EQ(WidenAnsi("caf\xc3\xa9"), L"caf\u00e9");
    EXPECT_EQ(WidenAnsi("a\xff"
                        "b"),
              L"a\xdcff"
              L"b");
    // What the C library decodes that is no character (past U+10FFFF) is kept bytes too.
    EXPECT_EQ(WidenAnsi("\xf7\xbf\xbf\xbf"), L"\xdcf7\xdcbf\xdcbf\xdcbf");
    EXPECT_EQ(DisplayText(WidenAnsi("lat\xe9.hex")), L"lat\uFFFD.hex");
    EXPECT_EQ(NarrowForLocale(WidenAnsi("lat\xe9.hex")), "lat\xef\xbf\xbd.hex");
}

TEST(FileSystemName, GivesBackExactlyTheBytesOfAnyName) {
    std::vector<std::string> names = {"lat\xe9.hex", "\xef\xbf\xbd",  "\xed\xb3\xa9",
                                      "\xc3",        "a\xf0\x9f\x98", std::string("nul\0in", 6)};
    std::string everyByte;
    for (int b = 1; b < 256; ++b) {
        everyByte += static_cast<char>(b);
    }
    names.push_back(everyByte);
    for (const std::string& name : names) {
        EXPECT_EQ(FileSystemName(WidenAnsi(name)), name);
    }
    // Two names that differ only in an undecodable byte stay two names.
    EXPECT_NE(WidenAnsi("lat\xe9.hex"), WidenAnsi("lat\xef\xbf\xbd.hex"));
}

TEST(StrChrW, FindsTheFirstOccurrence) {
    const wchar_t* text = L"Loader (rev B) (COM7)";
    EXPECT_EQ(StrChrW(text, L'('), text + 7);
    EXPECT_EQ(StrChrW(L"none", L'('), nullptr);
}
