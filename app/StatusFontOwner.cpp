#include "StatusFontOwner.h"

StatusFontOwner StatusFont;

StatusFontOwner::~StatusFontOwner() {
    if (newest != inUse) {
        DeleteObject(newest);
    }
    DeleteObject(inUse);
}

void StatusFontOwner::Attach(HFONT font) {
    if (newest != inUse) {
        DeleteObject(newest); // created, but never given to the control
    }
    newest = font;
}
