// The message box's dispatch, the same for every program: a handler answers the box
// when one is set, else the program's own box is shown.
#include "message_box.h"

#include "hook.h"
#include "message_box_display.h"

namespace {
Hook<MessageBoxHandler> handler;
} // namespace

void SetMessageBoxHandler(MessageBoxHandler newHandler) {
    handler.Set(std::move(newHandler));
}

int AfxMessageBox(const wchar_t* text, UINT type) {
    const std::wstring message = text != nullptr ? text : L"";
    const MessageBoxHandler current = handler.Get();
    if (current) {
        return current(message);
    }
    return ShowMessageBox(message, type);
}
