/*
 * Tries each possible number of columns, keeps the one with the largest tile, then places the
 * tiles by index.
 */
#include "TileGrid.h"

#include <algorithm>

namespace {

constexpr int ShapeWidth = 8;
constexpr int ShapeHeight = 5;

// There is a gap before, between and after the parts: length 100, 3 parts and gap 10 give (100 -
// 40) / 3 = 20. Gaps wider than the length give 0, not a negative size.
int Cells(int length, int parts, int gap) {
    return std::max(0, (length - gap * (parts + 1)) / parts);
}

} // namespace

std::vector<TileRect> LayOutTiles(std::size_t count, const TileRect& area, int gap) {
    std::vector<TileRect> tiles;
    if (count == 0) {
        return tiles;
    }
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    const int total = static_cast<int>(count);
    // The columns that give the largest tile of the drawn shape; on a tie, fewer.
    int columns = 1;
    long long bestScale = -1;
    for (int c = 1; c <= total; ++c) {
        const int rows = (total + c - 1) / c;
        // Multiplying crosswise compares width / 8 with height / 5 without fractions. Three tiles
        // in 400 by 300 with gap 0 score 800, 1000 and 665 for 1, 2 and 3 columns, so 2 win.
        const long long scale =
            std::min(static_cast<long long>(Cells(width, c, gap)) * ShapeHeight,
                     static_cast<long long>(Cells(height, rows, gap)) * ShapeWidth);
        if (scale > bestScale) {
            bestScale = scale;
            columns = c;
        }
    }
    const int rows = (total + columns - 1) / columns;
    const int cellWidth = Cells(width, columns, gap);
    const int cellHeight = Cells(height, rows, gap);
    for (int i = 0; i < total; ++i) {
        const int left = area.left + gap + (i % columns) * (cellWidth + gap);
        const int top = area.top + gap + (i / columns) * (cellHeight + gap);
        tiles.push_back({left, top, left + cellWidth, top + cellHeight});
    }
    return tiles;
}
