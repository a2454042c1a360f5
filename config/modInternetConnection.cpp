/*
 * Opens the remote-access key, reads one value of up to four bytes and reduces it to True or
 * False, leaving the status in RegResult.
 */
#include "config/modInternetConnection.h"

#include "platform/winapi/WinApi.h"

namespace ondessa::modInternetConnection {

using namespace winapi;

std::int32_t RegResult = 0;

forms::VbBoolean IsConnected()
{
    forms::VbBoolean result = forms::False;

    HKEY key {};
    RegResult = RegOpenKeyA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Services\\RemoteAccess", &key);
    if (RegResult != 0)
        return forms::False;

    // At most four bytes; a shorter value fills the low bytes of the zeroed buffer.
    std::uint8_t buffer[4] = {};
    // Capacity on entry; a value longer than four bytes makes the query fail, giving False.
    DWORD size = 4;
    DWORD type = 0;
    RegResult = RegQueryValueExA(key, "Remote Connection", nullptr, &type, buffer, &size);
    if (RegResult == 0) {
        // Lowest byte first: 01 00 00 00 gives 1.
        const std::uint32_t flag = std::uint32_t(buffer[0]) | std::uint32_t(buffer[1]) << 8 | std::uint32_t(buffer[2]) << 16
            | std::uint32_t(buffer[3]) << 24;
        result = flag != 0 ? forms::True : forms::False;
    }
    // The close status is not stored, so RegResult still tells how the query went.
    RegCloseKey(key);
    return result;
}

} // namespace ondessa::modInternetConnection
