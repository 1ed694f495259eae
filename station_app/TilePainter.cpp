#include "TilePainter.h"

#include "../station_window/TileLook.h"

#include <algorithm>

namespace {

constexpr COLORREF TextColour = RGB(255, 255, 255);
// Around a failed tile: the colour that no other state uses and every eye finds.
constexpr COLORREF AlarmColour = RGB(255, 214, 0);

COLORREF ColourOf(const Rgb& rgb) {
    return RGB(rgb.red, rgb.green, rgb.blue);
}

int HatchStyle(Hatch hatch) {
    switch (hatch) {
    case Hatch::Horizontal:
        return HS_HORIZONTAL;
    case Hatch::Vertical:
        return HS_VERTICAL;
    case Hatch::ForwardDiagonal:
        return HS_FDIAGONAL;
    case Hatch::BackwardDiagonal:
        return HS_BDIAGONAL;
    case Hatch::Cross:
        return HS_CROSS;
    case Hatch::DiagonalCross:
    case Hatch::None:
        break;
    }
    return HS_DIAGCROSS;
}

RECT Inset(const RECT& r, int by) {
    return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by};
}

int TextWidth(CDC& dc, const std::wstring& text, CFont* font) {
    dc.SelectObject(font);
    RECT measured{0, 0, 0, 0};
    dc.DrawTextW(text, &measured, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    return measured.right - measured.left;
}

// Draws `text` on one line in `rect`, in the largest font up to `height` in which it
// fits the rectangle's width.
void DrawFitted(CDC& dc, const std::wstring& text, RECT rect, int height, bool bold,
                TileFonts& fonts, UINT align) {
    const int width = rect.right - rect.left;
    for (int h = height; TextWidth(dc, text, fonts.At(h, bold)) > width && h > 8; h = h * 7 / 8) {
    }
    dc.DrawTextW(text, &rect, align | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
}

// The state's symbol and word, centred on one line in `rect` as large as fits up to
// `height`; the symbol in the symbol font, the word in the tiles' bold.
void DrawState(CDC& dc, const TileLook& look, const RECT& rect, int height, TileFonts& fonts) {
    const std::wstring symbol(look.symbol);
    const std::wstring word = L" " + std::wstring(look.word);
    const int width = rect.right - rect.left;
    int h = height;
    int symbolWidth = 0;
    int wordWidth = 0;
    for (;; h = h * 7 / 8) {
        symbolWidth = TextWidth(dc, symbol, fonts.Symbol(h));
        wordWidth = TextWidth(dc, word, fonts.At(h, true));
        if (symbolWidth + wordWidth <= width || h <= 8) {
            break;
        }
    }
    const int left = rect.left + std::max(0, (width - symbolWidth - wordWidth) / 2);
    RECT symbolRect{left, rect.top, left + symbolWidth, rect.bottom};
    dc.SelectObject(fonts.Symbol(h));
    dc.DrawTextW(symbol, &symbolRect, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
    RECT wordRect{symbolRect.right, rect.top, rect.right, rect.bottom};
    dc.SelectObject(fonts.At(h, true));
    dc.DrawTextW(word, &wordRect, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
}

} // namespace

CFont* TileFonts::Make(int height, bool bold, const wchar_t* face) {
    std::unique_ptr<CFont>& font = fonts[{height, bold, face}];
    if (!font) {
        font = std::make_unique<CFont>();
        font->Attach(CreateFontW(-height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0,
                                 DEFAULT_CHARSET, 0, 0, 0, 0, face));
    }
    return font.get();
}

CFont* TileFonts::At(int height, bool bold) {
    return Make(height, bold, L"Arial");
}

// Windows' Arial has none of the states' symbols (a check mark, a cross, a ballot box,
// a triangle), and GDI draws a box for a glyph its font lacks: Segoe UI Symbol, on
// every Windows since 7, has them all. Where it is missing, Qt takes the glyph from a
// font of the system that has it.
CFont* TileFonts::Symbol(int height) {
    return Make(height, false, L"Segoe UI Symbol");
}

void PaintTile(CDC& dc, const Tile& tile, const RECT& rect, TileFonts& fonts) {
    const TileLook& look = LookOf(tile.state);
    const int height = rect.bottom - rect.top;
    const int ring = std::max(4, height / 14);
    RECT body = rect;
    if (look.alarm) {
        dc.FillSolidRect(&body, AlarmColour);
        body = Inset(body, ring);
    }
    dc.FillSolidRect(&body, ColourOf(look.colour));
    // The pattern in a ring around the tile, where it crosses no text.
    if (look.hatch != Hatch::None) {
        CBrush pattern;
        pattern.CreateHatchBrush(HatchStyle(look.hatch), TextColour);
        dc.SetBkMode(TRANSPARENT);
        dc.FillRect(&body, &pattern);
        const RECT plain = Inset(body, ring);
        dc.FillSolidRect(&plain, ColourOf(look.colour));
    }
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(TextColour);
    const RECT inner = Inset(body, ring + std::max(2, height / 40));
    const int innerHeight = inner.bottom - inner.top;
    const int line = std::max(8, innerHeight / 8);

    CFont* previous = dc.SelectObject(fonts.At(line, true));
    RECT top{inner.left, inner.top, inner.right, inner.top + line * 5 / 4};
    DrawFitted(dc, tile.name, RECT{top.left, top.top, (top.left + top.right) / 2, top.bottom}, line,
               true, fonts, DT_LEFT);
    DrawFitted(dc, tile.serialNumber,
               RECT{(top.left + top.right) / 2, top.top, top.right, top.bottom}, line * 7 / 8,
               false, fonts, DT_RIGHT);

    const int wordHeight = std::max(10, innerHeight / 4);
    const RECT word{inner.left, top.bottom, inner.right, top.bottom + wordHeight * 5 / 4};
    DrawState(dc, look, word, wordHeight, fonts);

    RECT details{inner.left, word.bottom, inner.right, inner.bottom};
    if (!tile.serialNotUnique.empty()) {
        const RECT note{inner.left, inner.bottom - line * 5 / 4, inner.right, inner.bottom};
        DrawFitted(dc, tile.serialNotUnique, note, line * 3 / 4, false, fonts, DT_LEFT);
        details.bottom = note.top;
    }
    if (tile.state == TileState::Programming) {
        DrawFitted(dc, tile.line + L"   " + tile.percent,
                   RECT{details.left, details.top, details.right, details.top + line * 5 / 4}, line,
                   false, fonts, DT_CENTER);
        const int barTop = details.top + line * 3 / 2;
        RECT bar{details.left, barTop, details.right, barTop + std::max(6, line * 3 / 4)};
        CBrush white;
        white.CreateSolidBrush(TextColour);
        dc.FrameRect(&bar, &white);
        RECT full = bar;
        full.right = bar.left + static_cast<int>((bar.right - bar.left) *
                                                 std::clamp(tile.barFraction, 0.0, 1.0));
        dc.FillRect(&full, &white);
    } else if (!tile.reason.empty()) {
        // As much of the reason as the tile holds; all of it in the slot's history.
        dc.SelectObject(fonts.At(std::max(8, line * 3 / 4), false));
        dc.DrawTextW(tile.reason, &details, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    }
    dc.SelectObject(previous);
}

void PaintNoSlots(CDC& dc, const RECT& area, TileFonts& fonts, bool running) {
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0x40, 0x40, 0x40));
    const int height = std::clamp(static_cast<int>(area.bottom - area.top) / 12, 10, 40);
    CFont* previous = dc.SelectObject(fonts.At(height, false));
    RECT text = area;
    dc.DrawTextW(running ? L"Plug in a controller: each USB port it is plugged into gets a tile."
                         : L"The station is stopped.",
                 &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc.SelectObject(previous);
}
