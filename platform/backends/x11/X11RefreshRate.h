#pragma once
// The refresh period of the monitor the saver shows on: RandR's primary output (or the first
// output showing anything), from the timings of the mode its CRTC shows. Read when first asked
// for and again after RandR reports a change; zero where the server reports no timings (a
// plain Xvfb mode, a server without RandR 1.3).

#include "platform/backends/x11/X11Connection.h"

#include <chrono>
#include <optional>

namespace ondessa::platform::x11 {

class X11RefreshRate {
public:
    explicit X11RefreshRate(X11Connection& connection)
        : m_connection(connection)
    {
    }

    std::chrono::nanoseconds period() const;
    // The outputs or their modes may have changed: read again when next asked.
    void forget() { m_period.reset(); }

private:
    std::chrono::nanoseconds read() const;

    X11Connection& m_connection;
    mutable std::optional<std::chrono::nanoseconds> m_period;
};

} // namespace ondessa::platform::x11
