#include "afxwin.h"

const MessageMap* CCmdTarget::GetThisMessageMap() {
    static const MessageMap map{nullptr, {}};
    return &map;
}

const MessageMap* CCmdTarget::GetMessageMap() const {
    return GetThisMessageMap();
}

const MessageMapEntry* CCmdTarget::FindMessageEntry(UINT message, WPARAM wParam) const {
    for (const MessageMap* map = GetMessageMap(); map != nullptr; map = map->base) {
        for (const MessageMapEntry& entry : map->entries) {
            if (entry.message != message) {
                continue;
            }
            if (message == WM_COMMAND &&
                (entry.id != LOWORD(wParam) || HIWORD(wParam) != BN_CLICKED)) {
                continue;
            }
            return &entry;
        }
    }
    return nullptr;
}

// A message goes to the first entry of the map that handles it, else to the window's
// default handling; a handler's Default() passes on the message it is handling.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (const MessageMapEntry* entry = FindMessageEntry(message, wParam)) {
        messageStack.push_back({message, wParam, lParam});
        const LRESULT result = entry->call(*this, wParam, lParam);
        messageStack.pop_back();
        return result;
    }
    return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::Default() {
    if (messageStack.empty()) {
        return 0;
    }
    const CurrentMessage current = messageStack.back();
    return DefWindowProc(current.message, current.wParam, current.lParam);
}
