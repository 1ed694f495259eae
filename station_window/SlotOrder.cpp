#include "SlotOrder.h"

namespace {

bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// "BUS-PORT" then ".PORT" for each hub further down, every part a number.
bool IsUsbPortPath(const std::wstring& key) {
    std::size_t at = 0;
    bool bus = true;
    while (at < key.size()) {
        const std::size_t start = at;
        while (at < key.size() && IsDigit(key[at])) {
            ++at;
        }
        if (at == start) {
            return false;
        }
        if (at == key.size()) {
            return !bus;
        }
        if (key[at] != (bus ? L'-' : L'.')) {
            return false;
        }
        bus = false;
        ++at;
    }
    return false;
}

// Names compared run by run: a run of digits by its number, any other character by
// its code.
bool NaturalBefore(const std::wstring& a, const std::wstring& b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            while (i < a.size() && a[i] == L'0') {
                ++i;
            }
            while (j < b.size() && b[j] == L'0') {
                ++j;
            }
            std::size_t endA = i;
            std::size_t endB = j;
            while (endA < a.size() && IsDigit(a[endA])) {
                ++endA;
            }
            while (endB < b.size() && IsDigit(b[endB])) {
                ++endB;
            }
            if (endA - i != endB - j) {
                return endA - i < endB - j; // fewer digits: the smaller number
            }
            const int order = a.compare(i, endA - i, b, j, endB - j);
            if (order != 0) {
                return order < 0;
            }
            i = endA;
            j = endB;
        } else if (a[i] != b[j]) {
            return a[i] < b[j];
        } else {
            ++i;
            ++j;
        }
    }
    if ((i == a.size()) != (j == b.size())) {
        return i == a.size(); // a part of the other comes first
    }
    return a < b; // alike but for leading zeros: any fixed order
}

} // namespace

bool SlotBefore(const std::wstring& a, const std::wstring& b) {
    const bool usbA = IsUsbPortPath(a);
    const bool usbB = IsUsbPortPath(b);
    if (usbA != usbB) {
        return usbA;
    }
    return NaturalBefore(a, b);
}
