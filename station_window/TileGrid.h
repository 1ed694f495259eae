// Where the tiles go: a grid that fills the area given, with tiles as large as they can
// be, so that the state's word stays readable from a step away however many slots there
// are.
#pragma once

#include <cstddef>
#include <vector>

struct TileRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const TileRect&) const = default;
};

// Rectangles for `count` tiles in `area`, row after row, `gap` apart and from the area's
// edges. The number of columns is the one that gives each tile the largest box of the
// shape a tile is drawn for (wider than high, 8 by 5), so that a few tiles are not
// stretched into bars and many still fit.
std::vector<TileRect> LayOutTiles(std::size_t count, const TileRect& area, int gap);
