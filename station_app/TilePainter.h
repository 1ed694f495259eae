// Draws a slot's tile: its state in a word, a symbol, a colour and a pattern together,
// large enough to be read from a step away, and the details under it.
#pragma once

#include "../platform/windows/afxwin.h"
#include "../station_window/SlotBoard.h"

#include <map>
#include <memory>
#include <string>
#include <tuple>

// The fonts of the tiles, made for the tiles' size and kept while it stays.
class TileFonts {
public:
    // A bold or normal Arial `height` pixels high.
    CFont* At(int height, bool bold);
    // The font of the states' symbols, `height` pixels high.
    CFont* Symbol(int height);
    // The largest height up to `height` at which `text` fits `width` on one line,
    // measured once for each text, width and height: measuring is most of a paint.
    int FittedHeight(CDC& dc, const std::wstring& text, int width, int height, bool bold);
    // The largest height up to `height` at which `text`, broken into lines at its words,
    // fits `box` whole; measured once for each text, box and height.
    int WrappedHeight(CDC& dc, const std::wstring& text, const RECT& box, int height);

    // The state's symbol and word side by side: the height up to `height` at which both
    // fit `width`, and each one's width there; measured once for each.
    struct StateFit {
        int height = 0;
        int symbolWidth = 0;
        int wordWidth = 0;
    };
    StateFit FitState(CDC& dc, const std::wstring& symbol, const std::wstring& word, int width,
                      int height);

private:
    CFont* Make(int height, bool bold, const wchar_t* face);

    std::map<std::tuple<int, bool, std::wstring>, std::unique_ptr<CFont>> fonts;
    std::map<std::tuple<std::wstring, int, int>, StateFit> stateFits;
    std::map<std::tuple<std::wstring, int, int, bool>, int> fitted;
    std::map<std::tuple<std::wstring, int, int, int>, int> wrapped;
};

void PaintTile(CDC& dc, const Tile& tile, const RECT& rect, TileFonts& fonts);

// The text shown when no slot has been seen yet.
void PaintNoSlots(CDC& dc, const RECT& area, TileFonts& fonts, bool running);
