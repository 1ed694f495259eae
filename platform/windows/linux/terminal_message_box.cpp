// The message box of a program without windows: the text goes to standard error, and
// the box counts as closed with OK at once.
#include "../message_box_display.h"

#include "../../services/text.h"

#include <cstdio>

int ShowMessageBox(const std::wstring& text, UINT /*type*/) {
    std::fprintf(stderr, "%s\n", NarrowForLocale(text).c_str());
    return IDOK;
}
