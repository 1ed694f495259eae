#include "../../platform/text.h"

#include <gtest/gtest.h>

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

TEST(WidenAnsi, DecodesTheLocaleAndMarksBytesThatDoNotDecode) {
    EXPECT_EQ(WidenAnsi("PIC18F"), L"PIC18F");
    EXPECT_EQ(WidenAnsi("caf\xc3\xa9"), L"caf\u00e9");
    EXPECT_EQ(WidenAnsi("a\xff"
                        "b"),
              L"a\uFFFDb");
}

TEST(StrChrW, FindsTheFirstOccurrence) {
    const wchar_t* text = L"Loader (rev B) (COM7)";
    EXPECT_EQ(StrChrW(text, L'('), text + 7);
    EXPECT_EQ(StrChrW(L"none", L'('), nullptr);
}
