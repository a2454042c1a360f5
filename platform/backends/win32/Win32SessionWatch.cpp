/*
 * Subscribes a window to display-power and session notices, and turns the messages they bring into
 * reasons to pause or resume painting. The functions are looked up at run time, and a missing one
 * only means that its notices do not come. Translation keeps no state: it reports each change by
 * itself, and the frame pacer combines the reasons.
 */
#include "platform/backends/win32/Win32SessionWatch.h"

#include <cstring>

namespace ondessa::platform::win32 {

namespace {

// The console display's power state: its data is a DWORD, 0 off, 1 on, 2 dimmed.
constexpr GUID kConsoleDisplayState = { 0x6fe69556, 0x704a, 0x47a0, { 0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47 } };
constexpr WPARAM kPowerSettingChange = 0x8013;
constexpr DWORD kNotifyWindowHandle = 0;
constexpr DWORD kDisplayOff = 0;

constexpr WPARAM kConsoleConnect = 1;
constexpr WPARAM kConsoleDisconnect = 2;
constexpr WPARAM kRemoteConnect = 3;
constexpr WPARAM kRemoteDisconnect = 4;
constexpr WPARAM kSessionLock = 7;
constexpr WPARAM kSessionUnlock = 8;
constexpr DWORD kNotifyForThisSession = 0;

// A power setting's message, as the system lays it out: the setting, the data's length, the data.
struct PowerSetting {
    GUID setting;
    DWORD length;
    // Only the first byte is declared; the data runs on for length bytes.
    unsigned char data[1];
};

using RegisterPowerFunction = void*(WINAPI*)(HANDLE, const GUID*, DWORD);
using UnregisterPowerFunction = BOOL(WINAPI*)(void*);
using RegisterSessionFunction = BOOL(WINAPI*)(HWND, DWORD);
using UnregisterSessionFunction = BOOL(WINAPI*)(HWND);

template <typename Function>
Function lookUp(HMODULE module, const char* name)
{
    // Null for a missing module as well as a missing name, so callers test one result.
    return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

} // namespace

Win32SessionWatch::Win32SessionWatch(HWND window)
    : m_window(window)
{
    // GetModuleHandleW adds no reference, so user32 is not freed later, unlike the library loaded
    // below.
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    if (const auto registerPower = lookUp<RegisterPowerFunction>(user32, "RegisterPowerSettingNotification"))
        m_powerNotification = registerPower(window, &kConsoleDisplayState, kNotifyWindowHandle);
    m_wtsapi = LoadLibraryW(L"wtsapi32.dll");
    if (const auto registerSession = lookUp<RegisterSessionFunction>(m_wtsapi, "WTSRegisterSessionNotification"))
        m_sessionRegistered = registerSession(window, kNotifyForThisSession) != FALSE;
}

Win32SessionWatch::~Win32SessionWatch()
{
    if (m_powerNotification) {
        if (const auto unregisterPower = lookUp<UnregisterPowerFunction>(GetModuleHandleW(L"user32.dll"),
                "UnregisterPowerSettingNotification"))
            unregisterPower(m_powerNotification);
    }
    // Has to come before FreeLibrary, since the function called lives in that library.
    if (m_sessionRegistered) {
        if (const auto unregisterSession = lookUp<UnregisterSessionFunction>(m_wtsapi, "WTSUnRegisterSessionNotification"))
            unregisterSession(m_window);
    }
    if (m_wtsapi)
        FreeLibrary(m_wtsapi);
}

std::optional<Win32SessionWatch::PauseChange> Win32SessionWatch::pauseChangeOf(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_POWERBROADCAST && wParam == kPowerSettingChange && lParam) {
        const auto* setting = reinterpret_cast<const PowerSetting*>(lParam);
        // Other power settings arrive under the same message, and data shorter than a DWORD must
        // not be read as one.
        if (!IsEqualGUID(setting->setting, kConsoleDisplayState) || setting->length < sizeof(DWORD))
            return std::nullopt;
        DWORD state = 0;
        // Copied out, as a byte array promises no DWORD alignment.
        std::memcpy(&state, setting->data, sizeof state);
        // Dimmed is still seen.
        return PauseChange { Win32FramePacer::kDisplayOff, state == kDisplayOff };
    }
    if (message != WM_WTSSESSION_CHANGE)
        return std::nullopt;
    // Lock and disconnect are separate reasons because they overlap: a session locked and then
    // disconnected holds 2 | 4 = 6, and reconnecting clears only the 4, so painting waits for the
    // unlock.
    switch (wParam) {
    case kSessionLock:
        return PauseChange { Win32FramePacer::kSessionLocked, true };
    case kSessionUnlock:
        return PauseChange { Win32FramePacer::kSessionLocked, false };
    case kConsoleDisconnect:
    case kRemoteDisconnect:
        return PauseChange { Win32FramePacer::kSessionDisconnected, true };
    case kConsoleConnect:
    case kRemoteConnect:
        return PauseChange { Win32FramePacer::kSessionDisconnected, false };
    default:
        // Other session changes leave the pauses as they are.
        return std::nullopt;
    }
}

} // namespace ondessa::platform::win32
