// The message box of a program without windows: the text goes to standard error, and
// the box counts as closed with OK at once.
#include "../message_box.h"

#include "../text.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex handlerMutex;
MessageBoxHandler handler;

} // namespace

void SetMessageBoxHandler(MessageBoxHandler newHandler) {
    std::lock_guard lock(handlerMutex);
    handler = std::move(newHandler);
}

int AfxMessageBox(const wchar_t* text, UINT /*type*/) {
    const std::wstring message = text != nullptr ? text : L"";
    MessageBoxHandler current;
    {
        std::lock_guard lock(handlerMutex);
        current = handler;
    }
    if (current) {
        return current(message);
    }
    std::fprintf(stderr, "%s\n", NarrowForLocale(message).c_str());
    return IDOK;
}
