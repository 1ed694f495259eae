#include "TilePainter.h"

#include "../station_window/TileLook.h"

#include <algorithm>
#include <functional>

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

// The first of `height`, seven eighths of it, seven eighths of that... at which `fits`
// holds, going no lower than 8 pixels; `fits` is asked last at the height returned.
int ShrunkToFit(int height, const std::function<bool(int)>& fits) {
    int h = height;
    while (!fits(h) && h > 8) {
        h = h * 7 / 8;
    }
    return h;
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
    dc.SelectObject(
        fonts.At(fonts.FittedHeight(dc, text, rect.right - rect.left, height, bold), bold));
    dc.DrawTextW(text, &rect, align | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
}

// The state's symbol and word, centred on one line in `rect` as large as fits up to
// `height`; the symbol in the symbol font, the word in the tiles' bold.
void DrawState(CDC& dc, const TileLook& look, const RECT& rect, int height, TileFonts& fonts) {
    const std::wstring symbol(look.symbol);
    const std::wstring word = L" " + std::wstring(look.word);
    const int width = rect.right - rect.left;
    const TileFonts::StateFit fit = fonts.FitState(dc, symbol, word, width, height);
    const int left = rect.left + std::max(0, (width - fit.symbolWidth - fit.wordWidth) / 2);
    RECT symbolRect{left, rect.top, left + fit.symbolWidth, rect.bottom};
    dc.SelectObject(fonts.Symbol(fit.height));
    dc.DrawTextW(symbol, &symbolRect, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
    RECT wordRect{symbolRect.right, rect.top, rect.right, rect.bottom};
    dc.SelectObject(fonts.At(fit.height, true));
    dc.DrawTextW(word, &wordRect, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
}

} // namespace

int TileFonts::FittedHeight(CDC& dc, const std::wstring& text, int width, int height, bool bold) {
    const auto key = std::make_tuple(text, width, height, bold);
    if (const auto known = fitted.find(key); known != fitted.end()) {
        return known->second;
    }
    // Progress texts change at every step: what is no longer drawn is forgotten.
    if (fitted.size() > 512) {
        fitted.clear();
    }
    const int h =
        ShrunkToFit(height, [&](int h) { return TextWidth(dc, text, At(h, bold)) <= width; });
    fitted[key] = h;
    return h;
}

int TileFonts::WrappedHeight(CDC& dc, const std::wstring& text, const RECT& box, int height) {
    const int width = box.right - box.left;
    const int boxHeight = box.bottom - box.top;
    const auto key = std::make_tuple(text, width, boxHeight, height);
    if (const auto known = wrapped.find(key); known != wrapped.end()) {
        return known->second;
    }
    if (wrapped.size() > 512) {
        wrapped.clear();
    }
    const int h = ShrunkToFit(height, [&](int h) {
        dc.SelectObject(At(h, false));
        RECT measured{0, 0, width, 0};
        dc.DrawTextW(text, &measured, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        // A word longer than the line widens the measure beyond it.
        return measured.right <= width && measured.bottom <= boxHeight;
    });
    wrapped[key] = h;
    return h;
}

TileFonts::StateFit TileFonts::FitState(CDC& dc, const std::wstring& symbol,
                                        const std::wstring& word, int width, int height) {
    const auto key = std::make_tuple(symbol + word, width, height);
    if (const auto known = stateFits.find(key); known != stateFits.end()) {
        return known->second;
    }
    StateFit fit;
    // The widths kept are those measured last, at the height chosen.
    fit.height = ShrunkToFit(height, [&](int h) {
        fit.symbolWidth = TextWidth(dc, symbol, Symbol(h));
        fit.wordWidth = TextWidth(dc, word, At(h, true));
        return fit.symbolWidth + fit.wordWidth <= width;
    });
    stateFits[key] = fit;
    return fit;
}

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

namespace {

// The state's colour, its pattern in a ring where it crosses no text, and around a
// failed tile a wide frame in the alarm colour; the rectangle left for the text.
RECT PaintGround(CDC& dc, const TileLook& look, const RECT& rect, int ring) {
    RECT body = rect;
    if (look.alarm) {
        dc.FillSolidRect(&body, AlarmColour);
        body = Inset(body, ring);
    }
    dc.FillSolidRect(&body, ColourOf(look.colour));
    if (look.hatch != Hatch::None) {
        CBrush pattern;
        pattern.CreateHatchBrush(HatchStyle(look.hatch), TextColour);
        dc.SetBkMode(TRANSPARENT);
        // The ring's four sides only: a pattern costs far more to draw than a colour.
        const RECT sides[] = {{body.left, body.top, body.right, body.top + ring},
                              {body.left, body.bottom - ring, body.right, body.bottom},
                              {body.left, body.top + ring, body.left + ring, body.bottom - ring},
                              {body.right - ring, body.top + ring, body.right, body.bottom - ring}};
        for (const RECT& side : sides) {
            dc.FillRect(&side, &pattern);
        }
    }
    return Inset(body, ring + std::max(2, static_cast<int>(rect.bottom - rect.top) / 40));
}

// Under the state's word: the progress, or the reason, whole, in as large a font as lets
// it fit (and in the slot's history).
void PaintDetails(CDC& dc, const Tile& tile, RECT details, int line, TileFonts& fonts) {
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
        dc.SelectObject(fonts.At(
            fonts.WrappedHeight(dc, tile.reason, details, std::max(8, line * 3 / 4)), false));
        dc.DrawTextW(tile.reason, &details, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
    }
}

} // namespace

void PaintTile(CDC& dc, const Tile& tile, const RECT& rect, TileFonts& fonts) {
    const TileLook& look = LookOf(tile.state);
    const int ring = std::max(4, static_cast<int>(rect.bottom - rect.top) / 14);
    const RECT inner = PaintGround(dc, look, rect, ring);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(TextColour);
    const int innerHeight = inner.bottom - inner.top;
    const int line = std::max(8, innerHeight / 8);

    CFont* previous = dc.SelectObject(fonts.At(line, true));
    const RECT top{inner.left, inner.top, inner.right, inner.top + line * 5 / 4};
    const int middle = (top.left + top.right) / 2;
    DrawFitted(dc, tile.name, RECT{top.left, top.top, middle, top.bottom}, line, true, fonts,
               DT_LEFT);
    DrawFitted(dc, tile.serialNumber, RECT{middle, top.top, top.right, top.bottom}, line * 7 / 8,
               false, fonts, DT_RIGHT);

    const int wordHeight = std::max(10, innerHeight / 4);
    const RECT word{inner.left, top.bottom, inner.right, top.bottom + wordHeight * 5 / 4};
    DrawState(dc, look, word, wordHeight, fonts);

    RECT details{inner.left, word.bottom, inner.right, inner.bottom};
    if (!tile.serialNotUnique.empty()) {
        // Said whole at the foot of the tile, on as many lines as it takes.
        dc.SelectObject(fonts.At(std::max(8, line * 3 / 4), false));
        RECT note{inner.left, 0, inner.right, 0};
        dc.DrawTextW(tile.serialNotUnique, &note, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        note = RECT{inner.left, inner.bottom - (note.bottom - note.top), inner.right, inner.bottom};
        dc.DrawTextW(tile.serialNotUnique, &note, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
        details.bottom = note.top;
    }
    PaintDetails(dc, tile, details, line, fonts);
    dc.SelectObject(previous);
}

void PaintNoSlots(CDC& dc, const RECT& area, TileFonts& fonts, bool running) {
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0x40, 0x40, 0x40));
    // Whatever the window's width, the line shrinks to fit it.
    const int height = std::clamp(static_cast<int>(area.bottom - area.top) / 12, 10, 40);
    const RECT margin{area.left + height, area.top, area.right - height, area.bottom};
    DrawFitted(dc,
               running ? L"Plug in a controller: each USB port it is plugged into gets a tile."
                       : L"The station is stopped.",
               margin, height, false, fonts, DT_CENTER);
}
