// Where the tiles go: as large as they can be, in rows, never overlapping.
#include "../../station_window/TileGrid.h"

#include <gtest/gtest.h>

namespace {

bool Overlap(const TileRect& a, const TileRect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

} // namespace

TEST(TileGrid, TilesFillTheAreaInRowsWithoutOverlapping) {
    struct Case {
        std::size_t count;
        TileRect area;
        int columns;
        int minimumWidth, minimumHeight;
    };
    // A full production line, 32 slots, below the header of a 1920 x 1080 screen: seven
    // tiles a row, each large enough for its state's word in letters over 40 pixels high.
    for (const Case& c :
         {Case{1, {0, 100, 1000, 700}, 1, 980, 580}, Case{4, {0, 100, 1100, 563}, 2, 530, 210},
          Case{32, {0, 120, 1920, 1080}, 7, 260, 180},
          Case{33, {0, 120, 1920, 1080}, 7, 260, 150}}) {
        SCOPED_TRACE(c.count);
        const std::vector<TileRect> tiles = LayOutTiles(c.count, c.area, 8);
        ASSERT_EQ(tiles.size(), c.count);
        EXPECT_EQ(tiles[0].left, c.area.left + 8);
        EXPECT_EQ(tiles[0].top, c.area.top + 8);
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            const TileRect& t = tiles[i];
            EXPECT_GE(t.right - t.left, c.minimumWidth);
            EXPECT_GE(t.bottom - t.top, c.minimumHeight);
            EXPECT_LE(t.right, c.area.right);
            EXPECT_LE(t.bottom, c.area.bottom);
            // Row after row: the next tile is to the right, or starts the next row.
            if (i > 0 && i % static_cast<std::size_t>(c.columns) != 0) {
                EXPECT_EQ(t.top, tiles[i - 1].top);
                EXPECT_GT(t.left, tiles[i - 1].left);
            }
            for (std::size_t j = 0; j < i; ++j) {
                EXPECT_FALSE(Overlap(t, tiles[j])) << i << " and " << j;
            }
        }
    }
    EXPECT_TRUE(LayOutTiles(0, {0, 0, 100, 100}, 8).empty());
}
