#pragma once
// One named mutex per user session marks a running instance of the program. The handle is held
// for the life of the process, so the system lets go of it however the process ends.

#include <windows.h>

namespace ondessa::platform::win32 {

class Win32InstanceMutex {
public:
    // Instances in other sessions are other users' and do not count.
    static constexpr const char* kName = "Local\\Ondessa.vantor1.Instance";

    explicit Win32InstanceMutex(const char* name = kName) : m_name(name) { }
    ~Win32InstanceMutex();
    Win32InstanceMutex(const Win32InstanceMutex&) = delete;
    Win32InstanceMutex& operator=(const Win32InstanceMutex&) = delete;

    // Takes this process's place; true when another instance already holds the name.
    bool claim();

private:
    const char* m_name;
    HANDLE m_handle = nullptr;
    bool m_claimed = false;
    bool m_anotherRunning = false;
};

} // namespace ondessa::platform::win32
