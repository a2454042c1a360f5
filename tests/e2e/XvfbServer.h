#pragma once
// A private Xvfb for one test run: started on a display number the server picks itself
// (-displayfd), reachable only through its local socket, and killed when this object goes away.
// The same runs a nested Xephyr in a window of another server, for layouts Xvfb cannot make
// (heads of different sizes side by side on one screen).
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
    // Further X screens, "WIDTHxHEIGHTxDEPTH" each, beside screen 0.
    std::vector<std::string> moreScreens;
};

// Xephyr showing one X screen with a head per entry of `heads` ("WIDTHxHEIGHT"), side by side
// and joined with Xinerama, inside a window of the server `hostDisplay`.
struct XephyrOptions {
    std::string hostDisplay;
    std::vector<std::string> heads;
    std::vector<std::string> extraArguments; // e.g. "-extension", "RANDR"
};

class XvfbServer {
public:
    static Result<XvfbServer> start(const XvfbOptions& options = {});
    static Result<XvfbServer> startNested(const XephyrOptions& options);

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
    // Runs `arguments` (a server, with "-displayfd" followed by an empty slot) and waits for
    // the display number it reports.
    static Result<XvfbServer> launch(std::vector<std::string> arguments, const std::string& hostDisplay);

    pid_t m_processId = -1;
    std::string m_displayName;
};

} // namespace ondessa::e2e
