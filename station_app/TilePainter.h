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

private:
    CFont* Make(int height, bool bold, const wchar_t* face);

    std::map<std::tuple<int, bool, std::wstring>, std::unique_ptr<CFont>> fonts;
};

void PaintTile(CDC& dc, const Tile& tile, const RECT& rect, TileFonts& fonts);

// The text shown when no slot has been seen yet.
void PaintNoSlots(CDC& dc, const RECT& area, TileFonts& fonts, bool running);
