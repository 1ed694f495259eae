/*
 * Widens what gethostname puts in a zeroed buffer, whose last byte stays NUL.
 */
#include "../host_name.h"

#include "../text.h"

#include <climits>
#include <unistd.h>

std::wstring HostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) {
        return {};
    }
    return WidenAnsi(name);
}
