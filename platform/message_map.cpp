/*
 * Finds the entry that handles a message by walking the object's map and then its base maps, so
 * the nearest match wins over one further along the chain.
 */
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
            // A command must match both its id and BN_CLICKED; its other notifications find no
            // entry.
            if (message == WM_COMMAND &&
                (entry.id != LOWORD(wParam) || HIWORD(wParam) != BN_CLICKED)) {
                continue;
            }
            return &entry;
        }
    }
    return nullptr;
}
