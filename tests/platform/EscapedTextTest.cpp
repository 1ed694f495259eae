/*
 * Checks that EscapeControls turns control characters into visible backslash text and leaves other
 * characters alone, and that EscapeLines does the same within each line while keeping or replacing
 * the line breaks. The last test takes a raw file name through WidenAnsi, EscapeControls and
 * NarrowForLocale in that order.
 */
#include "../../platform/services/escaped_text.h"
#include "../../platform/services/text.h"
#include "../support/HostileTexts.h"

#include <gtest/gtest.h>

class EscapedText : public testing::TestWithParam<HostileText> {};

TEST_P(EscapedText, ShowsEveryControlVisiblyAndTheRestAsItIs) {
    const HostileText& hostile = GetParam();
    const std::wstring shown = EscapeControls(hostile.text);
    EXPECT_EQ(shown, hostile.shown);
    // Nothing a terminal acts on is left, and escaping again changes nothing.
    for (const wchar_t c : shown) {
        EXPECT_TRUE(c >= 0x20 && c != 0x7F && !(c >= 0x80 && c <= 0x9F)) << int(c);
    }
    // This could not hold if the backslash itself were escaped.
    EXPECT_EQ(EscapeControls(shown), shown);
}

INSTANTIATE_TEST_SUITE_P(DeviceStrings, EscapedText, testing::ValuesIn(HostileTexts()),
                         [](const auto& info) { return std::string(info.param.name); });

// The loader's own lines stay lines, or are joined; what else they hold is escaped.
TEST(EscapedLines, KeepsOrJoinsTheLinesAndEscapesWhatTheyHold) {
    // The literal is split because "1" would otherwise be read as another digit of \x9b.
    const std::wstring message = L"Could not open port\nError: 2\x1b[2J\n\n/dev/tty\x9b"
                                 L"1m";
    EXPECT_EQ(EscapeLines(message, L"\n"),
              L"Could not open port\nError: 2\\x1b[2J\n\n/dev/tty\\u009b1m");
    // The empty line stays as an empty piece, hence two separators in a row.
    EXPECT_EQ(EscapeLines(message, L" / "),
              L"Could not open port / Error: 2\\x1b[2J /  / /dev/tty\\u009b1m");
    EXPECT_EQ(EscapeLines(L"", L" / "), L"");
}

TEST(EscapedTextBytes, EveryControlByteOfAFileNameIsEscapedAndAKeptByteStaysMarked) {
    std::string name;
    // Zero is left out, as a file name cannot contain it.
    for (int b = 1; b < 0x20; ++b) {
        name += static_cast<char>(b);
    }
    name += "\x7f\xe9";
    const std::string shown = NarrowForLocale(EscapeControls(WidenAnsi(name)));
    EXPECT_EQ(shown, "\\x01\\x02\\x03\\x04\\x05\\x06\\x07\\x08\\t\\n\\x0b\\x0c\\r\\x0e\\x0f"
                     "\\x10\\x11\\x12\\x13\\x14\\x15\\x16\\x17\\x18\\x19\\x1a\\x1b\\x1c\\x1d"
                     "\\x1e\\x1f\\x7f\xef\xbf\xbd");
}
