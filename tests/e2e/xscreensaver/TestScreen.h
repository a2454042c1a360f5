#pragma once
// A private Xvfb with the test's own desktop (painted white) and input driver on it, as every
// hack test starts.

#include "tests/e2e/XTestDriver.h"
#include "tests/e2e/XvfbServer.h"
#include "tests/e2e/program/TestDesktop.h"

#include <optional>

namespace ondessa::e2e {

struct TestScreen {
    std::optional<XvfbServer> server;
    std::optional<TestDesktop> desktop;
    std::optional<XTestDriver> driver;

    // Empty on success, else why it could not start.
    std::string start(const XvfbOptions& options)
    {
        auto started = XvfbServer::start(options);
        if (!started)
            return started.error().message;
        server.emplace(std::move(started).value());
        auto opened = TestDesktop::open(server->displayName());
        if (!opened)
            return opened.error().message;
        desktop.emplace(std::move(opened).value());
        auto connected = XTestDriver::connect(server->displayName());
        if (!connected)
            return connected.error().message;
        driver.emplace(std::move(connected).value());
        desktop->paintSolid(0xFFFFFF);
        return {};
    }
};

} // namespace ondessa::e2e
