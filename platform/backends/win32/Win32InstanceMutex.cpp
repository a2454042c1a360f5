#include "platform/backends/win32/Win32InstanceMutex.h"

#include <windows.h>

namespace ondessa::platform::win32 {

Win32InstanceMutex::~Win32InstanceMutex()
{
    if (m_handle)
        CloseHandle(m_handle);
}

bool Win32InstanceMutex::claim()
{
    if (m_claimed)
        return m_anotherRunning;
    m_claimed = true;
    // Only the name's existence counts: nobody waits on the mutex, so nobody needs to own it.
    SetLastError(ERROR_SUCCESS);
    m_handle = CreateMutexA(nullptr, FALSE, m_name.c_str());
    const DWORD error = GetLastError();
    // A name held by an object another user made cannot be opened at all: someone runs.
    m_anotherRunning = error == ERROR_ALREADY_EXISTS || (!m_handle && error == ERROR_ACCESS_DENIED);
    return m_anotherRunning;
}

} // namespace ondessa::platform::win32
