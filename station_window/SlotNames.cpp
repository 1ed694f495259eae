#include "SlotNames.h"

std::wstring SlotNamesText(const SlotNames& names) {
    std::wstring text;
    for (const auto& [slot, name] : names) {
        text += slot + L"=" + name + L"\n";
    }
    return text;
}

SlotNames ReadSlotNames(const std::wstring& text) {
    SlotNames names;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) {
            end = text.size();
        }
        const std::wstring line = text.substr(start, end - start);
        const std::size_t equals = line.find(L'=');
        // A line that is not a slot's is passed over: the settings are the user's to edit.
        if (equals != std::wstring::npos && equals > 0 && equals + 1 < line.size()) {
            names[line.substr(0, equals)] = line.substr(equals + 1);
        }
        start = end + 1;
    }
    return names;
}
