#include "../host_name.h"

#include <windows.h>

std::wstring HostName() {
    DWORD size = 0;
    GetComputerNameExW(ComputerNameDnsHostname, nullptr, &size);
    if (size == 0) {
        return {};
    }
    std::wstring name(size, L'\0');
    if (GetComputerNameExW(ComputerNameDnsHostname, name.data(), &size) == FALSE) {
        return {};
    }
    name.resize(size);
    return name;
}
