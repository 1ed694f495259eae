// Fonts and brushes as handles. They only describe what to draw, so they need no Qt and
// a program without windows can own them; the Qt widgets turn them into Qt fonts when a
// control is given one.
#pragma once

#include "../afxwin.h"

#include <string>

struct FontObject {
    int height = 0;
    int weight = 0;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    std::wstring face;
};

// A solid brush, or one that draws a hatch style's lines in its colour (hatch >= 0). A
// stock brush that paints nothing (NULL_BRUSH) is hollow.
struct BrushObject {
    COLORREF color = 0;
    int hatch = -1;
    bool hollow = false;
};
