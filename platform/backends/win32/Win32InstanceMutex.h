#pragma once
// One named mutex per user session marks a running instance of the program. The handle is held
// for the life of the process, so the system lets go of it however the process ends.

#include "platform/backend/InstanceGuard.h"

#include <string>

namespace ondessa::platform::win32 {

class Win32InstanceMutex final : public InstanceGuard {
public:
    // `name` is the mutex's whole name; a "Local\\" one keeps instances in other sessions,
    // other users', from counting.
    explicit Win32InstanceMutex(std::string name) : m_name(std::move(name)) { }
    ~Win32InstanceMutex() override;
    Win32InstanceMutex(const Win32InstanceMutex&) = delete;
    Win32InstanceMutex& operator=(const Win32InstanceMutex&) = delete;

    // Takes this process's place; true when another instance already holds the name.
    bool claim() override;

private:
    std::string m_name;
    void* m_handle = nullptr; // a HANDLE; kept neutral, so tests include no <windows.h> through us
    bool m_claimed = false;
    bool m_anotherRunning = false;
};

} // namespace ondessa::platform::win32
