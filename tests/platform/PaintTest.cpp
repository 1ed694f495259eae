// What a window's paint handler draws through CPaintDC reaches the window's pixels, and a
// window's controls move and check as on Windows, the same on both sides.
#include "MessageWindow.h"
#include "PaintWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>

namespace {

// Each test starts from a window that has painted its scene once and a snapshot of its pixels, so
// most tests only read the picture.
class Paint : public ::testing::Test {
protected:
    void SetUp() override {
        previous = AfxGetResourceModule();
        AfxSetResourceModule(&PaintWindowResources());
        ASSERT_TRUE(window.CreateModeless());
        // The first paint must have happened before the window's measured rectangles hold
        // anything.
        ASSERT_TRUE(RunMessagesUntil([&] { return window.paints > 0; }));
        picture = PaintedPicture(window);
        // Picture::At does not check its arguments, so a picture too small for the scene ends the
        // test here. The rightmost rectangle ends at 250, and the opaque text gets 80 + 30 = 110
        // rows.
        ASSERT_GE(picture.width, scene::BrushRect.right);
        ASSERT_GE(picture.height, scene::OpaqueTextTop + 30);
    }
    void TearDown() override {
        // The window goes first, while the module with its template is still installed.
        window.DestroyWindow();
        AfxSetResourceModule(previous);
    }

    // The colours found in `rect`.
    std::set<COLORREF> ColoursIn(const RECT& rect) const {
        // Right and bottom are exclusive, as in GDI. Comparing the set with one colour therefore
        // proves that each pixel of the rectangle has it.
        std::set<COLORREF> colours;
        for (int y = rect.top; y < rect.bottom; ++y) {
            for (int x = rect.left; x < rect.right; ++x) {
                colours.insert(picture.At(x, y));
            }
        }
        return colours;
    }

    const ResourceModule* previous = nullptr;
    PaintWindow window;
    // A snapshot, not a live view: a test that changes what is painted must take it again.
    Picture picture;
};

bool Inside(const RECT& rect, int x, int y) {
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

} // namespace

TEST_F(Paint, ASolidRectangleFillsExactlyItsRectangle) {
    // FillSolidRect's, and FillRect's with a solid brush.
    const std::pair<RECT, COLORREF> filled[] = {{scene::SolidRect, scene::Solid},
                                                {scene::BrushRect, scene::Frame}};
    // The three probes lie just outside: for SolidRect (10, 10, 50, 40) they are (9, 10), (50, 10)
    // and (10, 40). With the fill check they show that the right and bottom edges are left out.
    for (const auto& [r, colour] : filled) {
        EXPECT_EQ(ColoursIn(r), std::set<COLORREF>{colour});
        EXPECT_EQ(picture.At(r.left - 1, r.top), scene::Background);
        EXPECT_EQ(picture.At(r.right, r.top), scene::Background);
        EXPECT_EQ(picture.At(r.left, r.bottom), scene::Background);
    }
}

TEST_F(Paint, AHatchDrawsItsLinesOverTheBackgroundColourOnlyWhenOpaque) {
    // Equality of the sets asks for both colours and forbids a third, so blended pixels would fail
    // too.
    EXPECT_EQ(ColoursIn(scene::OpaqueHatchRect),
              (std::set<COLORREF>{scene::Hatch, scene::HatchBackground}));
    EXPECT_EQ(ColoursIn(scene::TransparentHatchRect),
              (std::set<COLORREF>{scene::Hatch, scene::Background}));
    // The same lines in both, whichever the background mode.
    const RECT& opaque = scene::OpaqueHatchRect;
    // 120 - 64 = 56 pixels, seven tiles of the 8-pixel hatch pattern.
    const int shift = scene::TransparentHatchRect.left - opaque.left;
    for (int y = opaque.top; y < opaque.bottom; ++y) {
        for (int x = opaque.left; x < opaque.right; ++x) {
            // Only whether a pixel belongs to a line is compared, as the colour between the lines
            // differs on purpose.
            ASSERT_EQ(picture.At(x, y) == scene::Hatch, picture.At(x + shift, y) == scene::Hatch)
                << x << "," << y;
        }
    }
}

TEST_F(Paint, AFrameIsOnePixelInsideItsRectangle) {
    const RECT& r = scene::FrameRect;
    // The scan goes one pixel beyond the rectangle on each side. For FrameRect (170, 10, 210, 40)
    // the border is x = 170 and 209, y = 10 and 39, while x = 169 and 210 must still be
    // background.
    for (int y = r.top - 1; y <= r.bottom; ++y) {
        for (int x = r.left - 1; x <= r.right; ++x) {
            const bool border = Inside(r, x, y) && (x == r.left || x == r.right - 1 || y == r.top ||
                                                    y == r.bottom - 1);
            ASSERT_EQ(picture.At(x, y), border ? scene::Frame : scene::Background) << x << "," << y;
        }
    }
}

TEST_F(Paint, TextIsDrawnInItsColourWithinTheRectangleItMeasures) {
    const RECT& text = window.transparentText;
    EXPECT_EQ(text.left, scene::TextLeft);
    EXPECT_EQ(text.top, scene::TransparentTextTop);
    // OnPaint hands DrawTextW a rectangle without width, so a positive one shows that it was
    // measured.
    ASSERT_GT(text.right, text.left);
    ASSERT_GT(text.bottom, text.top);
    // Smoothed letters may add blended colours, so only the presence of the pure text colour is
    // asked.
    EXPECT_TRUE(ColoursIn(text).count(scene::Text) == 1);
    // Nothing of it outside: the band it lies in is the background elsewhere.
    for (int y = scene::TransparentTextTop - 4; y < scene::OpaqueTextTop; ++y) {
        // The band covers rows 46 to 79 at full width: below the rectangles, which end at 40, and
        // above the opaque line at 80.
        for (int x = 0; x < picture.width; ++x) {
            if (!Inside(text, x, y)) {
                ASSERT_EQ(picture.At(x, y), scene::Background) << x << "," << y;
            }
        }
    }
    // Transparent text leaves the background between its letters; opaque text fills
    // them with the background colour.
    EXPECT_EQ(ColoursIn(text).count(scene::HatchBackground), 0u);
    EXPECT_EQ(ColoursIn(window.opaqueText).count(scene::Background), 0u);
    EXPECT_TRUE(ColoursIn(window.opaqueText).count(scene::HatchBackground) == 1);
    EXPECT_TRUE(ColoursIn(window.opaqueText).count(scene::Text) == 1);
}

TEST_F(Paint, TextLinesAreMeasuredAsTheFormatBreaksThem) {
    struct Measured {
        RECT oneLine;
        RECT twoLines;
        RECT asOneLine;
        RECT wrapped;
    } measured{};
    // Measuring happens within a paint, where the 20-pixel text font is already selected.
    // DT_CALCRECT only measures, so nothing is drawn.
    window.paintInstead = [&](CDC& dc) {
        const UINT calc = DT_CALCRECT | DT_NOPREFIX;
        measured.oneLine = RECT{0, 0, 0, 0};
        dc.DrawTextW(L"Linie 3", &measured.oneLine, calc | DT_SINGLELINE);
        measured.twoLines = RECT{0, 0, 0, 0};
        dc.DrawTextW(L"Linie 3\nLinie 4", &measured.twoLines, calc);
        measured.asOneLine = RECT{0, 0, 0, 0};
        dc.DrawTextW(L"Linie 3\nLinie 4", &measured.asOneLine, calc | DT_SINGLELINE);
        // Here the width is an input: 150 is the limit at which words wrap. The other rectangles
        // start empty.
        measured.wrapped = RECT{0, 0, 150, 0};
        dc.DrawTextW(L"Linie drei vier fünf sechs", &measured.wrapped, calc | DT_WORDBREAK);
    };
    // The count is taken before Invalidate, so the wait ends only with a new paint and not with an
    // earlier one.
    const int before = window.paints;
    window.Invalidate();
    ASSERT_TRUE(RunMessagesUntil([&] { return window.paints > before; }));
    const int lineHeight = measured.oneLine.bottom;
    ASSERT_GT(lineHeight, 0);
    // A line break adds exactly one line height, and DT_SINGLELINE ignores the break. The wrapped
    // text has only a lower bound, as the number of its lines depends on the font's widths.
    EXPECT_EQ(measured.twoLines.bottom, 2 * lineHeight);
    EXPECT_EQ(measured.asOneLine.bottom, lineHeight);
    EXPECT_GE(measured.wrapped.bottom, 2 * lineHeight);
    EXPECT_LE(measured.wrapped.right, 150);
}

// Where a line is placed in its rectangle: the extent of the pixels it drew there.
TEST_F(Paint, TextIsPlacedInItsRectangleAsTheFormatSays) {
    constexpr RECT box{20, 40, 280, 120};
    struct Case {
        UINT format;
        // Which of the ink's edges lie at the box's (left, right, or centred), and
        // its vertical place (top, or centred).
        enum { Left, Right, Centre } horizontal;
        bool verticallyCentred;
    };
    const Case cases[] = {
        {DT_LEFT | DT_SINGLELINE, Case::Left, false},
        {DT_RIGHT | DT_SINGLELINE, Case::Right, false},
        {DT_CENTER | DT_VCENTER | DT_SINGLELINE, Case::Centre, true},
        // DT_VCENTER centres only a single line.
        {DT_CENTER | DT_VCENTER, Case::Centre, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        window.paintInstead = [&](CDC& dc) {
            // DrawTextW takes a rectangle it may write to, so it gets a copy of the constant box.
            RECT area = box;
            dc.DrawTextW(L"Linie 3", &area, c.format | DT_NOPREFIX);
        };
        picture = PaintedPicture(window);
        // The extent starts inside out, so the first text pixel sets all four edges. The + 1 below
        // makes right and bottom exclusive. If no pixel matches, right stays at -1 and the
        // assertion after the loops fails.
        RECT ink{picture.width, picture.height, -1, -1};
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                if (picture.At(x, y) == scene::Text) {
                    ink = RECT{std::min<LONG>(ink.left, x), std::min<LONG>(ink.top, y),
                               std::max<LONG>(ink.right, x + 1), std::max<LONG>(ink.bottom, y + 1)};
                }
            }
        }
        ASSERT_GT(ink.right, ink.left);
        EXPECT_GE(ink.left, box.left);
        EXPECT_LE(ink.right, box.right);
        // The ink lies within a few pixels of the cell's edge (the letters' side bearings).
        constexpr int bearing = 4;
        // (20 + 280) / 2 = 150; the vertical middle used below is (40 + 120) / 2 = 80.
        const int boxMiddle = (box.left + box.right) / 2;
        switch (c.horizontal) {
        case Case::Left:
            EXPECT_LE(ink.left - box.left, bearing);
            break;
        case Case::Right:
            EXPECT_LE(box.right - ink.right, bearing);
            break;
        case Case::Centre:
            EXPECT_LE(std::abs((ink.left + ink.right) / 2 - boxMiddle), bearing);
            break;
        }
        const int inkMiddle = (ink.top + ink.bottom) / 2;
        if (c.verticallyCentred) {
            // Twice the tolerance, because the text has no descenders: its ink sits above the
            // middle of the line's cell, which is what gets centred.
            EXPECT_LE(std::abs(inkMiddle - (box.top + box.bottom) / 2), 2 * bearing);
        } else {
            // A 20-pixel font starting at y = 40 ends well above 80, while a centred line would
            // reach across it.
            EXPECT_LT(ink.bottom, (box.top + box.bottom) / 2);
        }
    }
}

TEST_F(Paint, ALargerFontMeasuresLargerText) {
    // The same text at 40 pixels against 20. Only "larger" is asked, as rounding of glyph widths
    // need not give exactly double.
    EXPECT_GT(window.largeText.right - window.largeText.left,
              window.transparentText.right - window.transparentText.left);
    EXPECT_GT(window.largeText.bottom - window.largeText.top,
              window.transparentText.bottom - window.transparentText.top);
}

TEST_F(Paint, TheDeviceContextHas96DotsPerInchAtTheUsualScale) {
    // 96 is what Windows reports at 100 % scaling.
    EXPECT_EQ(window.dpiX, 96);
    EXPECT_EQ(window.dpiY, 96);
}

TEST_F(Paint, InvalidatingTheWindowPaintsItAgain) {
    const int before = window.paints;
    window.Invalidate();
    EXPECT_TRUE(RunMessagesUntil([&] { return window.paints > before; }));
}

TEST_F(Paint, AMovedControlAndWindowHaveTheRectangleTheyWereGiven) {
    CWnd* check = &window.check;
    // A child is moved in its parent's client coordinates, but GetWindowRect answers in screen
    // coordinates. Two moves and their difference (30 - 20 = 10, 115 - 110 = 5) avoid converting
    // between them.
    ASSERT_TRUE(check->MoveWindow(20, 110, 120, 20));
    RECT first;
    check->GetWindowRect(&first);
    ASSERT_TRUE(check->MoveWindow(30, 115, 120, 20));
    RECT second;
    check->GetWindowRect(&second);
    EXPECT_EQ(second.left - first.left, 10);
    EXPECT_EQ(second.top - first.top, 5);
    EXPECT_EQ(second.right - second.left, 120);
    EXPECT_EQ(second.bottom - second.top, 20);

    RECT original;
    window.GetWindowRect(&original);
    // A top-level window is placed in screen coordinates, frame included, so the edges can be
    // compared directly: 40 + 420 = 460 and 50 + 300 = 350.
    ASSERT_TRUE(window.MoveWindow(40, 50, 420, 300));
    RECT placed;
    window.GetWindowRect(&placed);
    EXPECT_EQ(placed.left, 40);
    EXPECT_EQ(placed.top, 50);
    EXPECT_EQ(placed.right, 460);
    EXPECT_EQ(placed.bottom, 350);
    // The control moved with its window: it keeps its place in the client area.
    RECT moved;
    check->GetWindowRect(&moved);
    // The control's offset from its window's corner must be the same before and after, although
    // both have new screen positions.
    EXPECT_EQ(moved.left - placed.left, second.left - original.left);
    EXPECT_EQ(moved.top - placed.top, second.top - original.top);
}

TEST_F(Paint, ACheckBoxIsCheckedByTheProgramAndToggledByAClick) {
    CButton* check = &window.check;
    ASSERT_NE(check->m_hWnd, nullptr);
    EXPECT_EQ(check->GetCheck(), BST_UNCHECKED);
    // Setting the state from the program sends no click notification, so checkClicks stays at 0.
    check->SetCheck(BST_CHECKED);
    EXPECT_EQ(check->GetCheck(), BST_CHECKED);
    EXPECT_EQ(window.checkClicks, 0);
    // The box is checked at this point, so the first click clears it and the second sets it again,
    // with one notification each.
    ClickControl(*check);
    EXPECT_EQ(check->GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(window.checkClicks, 1);
    ClickControl(*check);
    EXPECT_EQ(check->GetCheck(), BST_CHECKED);
    EXPECT_EQ(window.checkClicks, 2);
}
