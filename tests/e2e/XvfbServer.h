#pragma once
// A private Xvfb for one test run: started on a display number the server picks itself
// (-displayfd), reachable only through its local socket, and killed when this object goes away.
// Should the test process die first, the kernel sends the server SIGTERM (parent-death signal),
// so no Xvfb outlives a crashed test.

#include "platform/core/Result.h"

#include <string>
#include <vector>
#include <sys/types.h>

namespace ondessa::e2e {

struct XvfbOptions {
    int width = 1024;
    int height = 768;
    int depth = 24;
    std::vector<std::string> extraArguments; // e.g. "-extension", "MIT-SHM"
};

class XvfbServer {
public:
    static Result<XvfbServer> start(const XvfbOptions& options = {});

    XvfbServer(XvfbServer&& other) noexcept;
    XvfbServer& operator=(XvfbServer&& other) noexcept;
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;
    ~XvfbServer();

    // ":N", ready for XOpenDisplay or DISPLAY.
    const std::string& displayName() const { return m_displayName; }
    pid_t processId() const { return m_processId; }
    // Ends the server now and waits for it.
    void stop();

private:
    XvfbServer(pid_t processId, std::string displayName);

    pid_t m_processId = -1;
    std::string m_displayName;
};

} // namespace ondessa::e2e
