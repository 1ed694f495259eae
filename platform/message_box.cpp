// The message box's dispatch, the same for every program: a handler answers the box
// when one is set, else the program's own box is shown.
#include "message_box.h"

#include "message_box_display.h"

#include <mutex>

namespace {
std::mutex handlerMutex;
MessageBoxHandler handler;
} // namespace

void SetMessageBoxHandler(MessageBoxHandler newHandler) {
    std::lock_guard lock(handlerMutex);
    handler = std::move(newHandler);
}

int AfxMessageBox(const wchar_t* text, UINT type) {
    const std::wstring message = text != nullptr ? text : L"";
    MessageBoxHandler current;
    {
        std::lock_guard lock(handlerMutex);
        current = handler;
    }
    if (current) {
        return current(message);
    }
    return ShowMessageBox(message, type);
}
