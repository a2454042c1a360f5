#pragma once
// Runs the program on the headless display: a scripted screen, injected input, a virtual clock.

#include "platform/backends/headless/HeadlessBackend.h"
#include "platform/backends/headless/HeadlessSystemServices.h"
#include "platform/forms/Vb.h"
#include "saver/frmSaver.h"
#include "startup/modScreenSaver.h"
#include "tests/support/ServerComposingDisplay.h"
#include "tests/support/TestIdentity.h"

#include <cstdint>
#include <string>

namespace ondessa {

class ProgramHarness {
public:
    // Every saver step yields this many times; the load sequence yields once before the first.
    static constexpr std::uint64_t kPassesPerStep = 501;

    // Plain: the headless display's stores, in memory. ComposedInServer: stores composed in a
    // display server, as X11's are (ServerComposingDisplay).
    enum class Stores { Plain, ComposedInServer };

    explicit ProgramHarness(std::string command = "/S", platform::HeadlessOptions options = {}, Stores stores = Stores::Plain)
        : backend(std::move(options))
        , composingDisplay(backend)
        , runtime(stores == Stores::Plain ? static_cast<platform::WindowSystem&>(backend) : composingDisplay, services,
              testing_support::testIdentity(), std::move(command))
    {
    }

    int run() { return runtime.run(&modScreenSaver::Main); }
    frmSaver& saver() { return forms::DefaultInstance<frmSaver>(); }

    // The first DoEvents pass of saver step `step` (counting from 1).
    static std::uint64_t firstPassOfStep(std::uint64_t step) { return 2 + kPassesPerStep * (step - 1); }

    // Clicks during step `step`, so that it is the last one.
    void clickDuring(std::uint64_t step, std::uint64_t passIntoStep = 0)
    {
        backend.atPass(firstPassOfStep(step) + passIntoStep, [this](platform::HeadlessBackend& display) {
            display.queueEvent(platform::MouseButtonEvent { saver().hWnd(), { 10, 10 }, platform::kLeftButton, true, 0 });
        });
    }

    platform::HeadlessBackend backend;
    platform::HeadlessSystemServices services;
    testing_support::ServerComposingDisplay composingDisplay;
    forms::Runtime runtime;
};

} // namespace ondessa
