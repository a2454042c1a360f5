#include "platform/backends/win32/Win32Backend.h"

#include "platform/backends/win32/Win32Dpi.h"
#include "platform/text/WideString.h"

namespace ondessa::platform::win32 {

namespace {

constexpr DWORD kHighResolutionTimer = 0x00000002; // Windows 10 1803 and later; refused before

} // namespace

Result<std::unique_ptr<Win32Backend>> Win32Backend::open(const ProgramIdentity& identity)
{
    // Before any window exists: awareness applies to windows created afterwards.
    requestPerMonitorDpiAwareness();
    std::unique_ptr<Win32Backend> backend(new Win32Backend(identity));
    std::string error;
    if (!backend->initialize(error))
        return Error { identity.name + ": " + error };
    return backend;
}

Win32Backend::Win32Backend(const ProgramIdentity& identity)
    : m_programName(identity.name)
    , m_instance(GetModuleHandleW(nullptr))
    , m_windowClassName(text::wideFromUtf8(identity.windowClassName))
    , m_pacer(*this)
    // Local: instances in other sessions are other users' and do not count.
    , m_instanceMutex("Local\\" + identity.instanceName)
{
}

bool Win32Backend::initialize(std::string& error)
{
    LARGE_INTEGER frequency {};
    if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0) {
        error = "the system has no performance counter";
        return false;
    }
    m_ticksPerSecond = frequency.QuadPart;
    m_timer = CreateWaitableTimerExW(nullptr, nullptr, kHighResolutionTimer, TIMER_ALL_ACCESS);
    if (!m_timer)
        m_timer = CreateWaitableTimerW(nullptr, FALSE, nullptr);

    WNDCLASSEXW windowClass {};
    windowClass.cbSize = sizeof windowClass;
    // No CS_DBLCLKS: a quick second click arrives as a press like the first. CS_OWNDC: each
    // window keeps one device context for its life, so a frame fetches none (under Wine a fresh
    // one costs server requests and a font set-up).
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = &Win32Backend::windowProcedure;
    windowClass.hInstance = m_instance;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = nullptr; // every pixel is ours: no erase, no flash
    windowClass.lpszClassName = m_windowClassName.c_str();
    m_windowClass = RegisterClassExW(&windowClass);
    if (!m_windowClass) {
        error = "cannot register the window class (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    return true;
}

Win32Backend::~Win32Backend()
{
    for (auto& [handle, state] : m_windows) {
        SetWindowLongPtrW(state.hwnd, GWLP_USERDATA, 0);
        state.sessionWatch.reset();
        DestroyWindow(state.hwnd);
        if (state.icon)
            DestroyIcon(state.icon);
    }
    m_windows.clear();
    if (m_cursorHidden)
        ShowCursor(TRUE); // the system's count goes back where we found it
    if (m_windowClass)
        UnregisterClassW(m_windowClassName.c_str(), m_instance);
    if (m_timer)
        CloseHandle(m_timer);
}

TimePoint Win32Backend::now() const
{
    LARGE_INTEGER counter {};
    QueryPerformanceCounter(&counter);
    // Whole seconds and the rest apart, so the product cannot overflow.
    const long long seconds = counter.QuadPart / m_ticksPerSecond;
    const long long rest = counter.QuadPart % m_ticksPerSecond;
    return TimePoint(std::chrono::seconds(seconds) + std::chrono::nanoseconds(rest * 1'000'000'000LL / m_ticksPerSecond));
}

} // namespace ondessa::platform::win32
