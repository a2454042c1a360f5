#pragma once
// Waits for the refresh the runtime asked for without ever leaving the message queue unserved:
// every sleep is bounded and ends early for a message, which is served at once while the wait
// goes on, so the window never looks hung. A sleep the timer ends serves nothing: there is
// nothing. While nothing may be painted (the display off, the session locked or disconnected) a
// frame's wait lasts until input arrives or painting resumes, serving messages all along.
//
// The pacer does no waiting of its own: its host (the backend, or a test's stand-in) tells the
// time, sleeps and serves messages.

#include <chrono>

namespace ondessa::platform::win32 {

class Win32FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    class Host {
    public:
        virtual Clock::time_point now() const = 0;
        // Sleeps for `atMost`, or less when a message arrives; true when one did.
        virtual bool sleep(std::chrono::nanoseconds atMost) = 0;
        // Serves the messages waiting; true when the runtime has events to handle.
        virtual bool serveMessages() = 0;

    protected:
        ~Host() = default;
    };

    // Why nothing is painted; several may hold at once.
    enum PauseReason : unsigned { kDisplayOff = 1, kSessionLocked = 2, kSessionDisconnected = 4 };

    // No single sleep lasts longer, whatever it waits for.
    static constexpr std::chrono::milliseconds kLongestSleep { 100 };

    explicit Win32FramePacer(Host& host)
        : m_host(host)
    {
    }
    Win32FramePacer(const Win32FramePacer&) = delete;
    Win32FramePacer& operator=(const Win32FramePacer&) = delete;

    // Returns at `due` (at once when it has passed), with the time; while paused, once the
    // runtime has events or painting resumes.
    Clock::time_point waitUntil(Clock::time_point due);

    // Returns true when painting resumes with this call (the caller repaints what was missed).
    bool setPaused(PauseReason reason, bool paused);
    bool painting() const { return m_pauses == 0; }

private:
    void waitWhilePaused();

    Host& m_host;
    unsigned m_pauses = 0;
};

} // namespace ondessa::platform::win32
