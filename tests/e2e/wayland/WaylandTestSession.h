#pragma once
// One headless sway, one virtual pointer and one keyboard shared by every test of a test
// executable: started before the first test and stopped after the last, so a suite pays for
// one compositor. Both devices are there before any program starts, as on a real seat: a
// keyboard that appears only with a key (a lone `wtype`) would be gone before the program had
// bound it, and its key with it. Register
// it once with ::testing::AddGlobalTestEnvironment; tests reach it through `current()` and
// check `failure()` first.

#include <gtest/gtest.h>

#include "tests/e2e/wayland/HeadlessCompositor.h"
#include "tests/e2e/wayland/VirtualPointer.h"

#include <memory>
#include <optional>
#include <string>

namespace ondessa::e2e {

class WaylandTestSession : public ::testing::Environment {
public:
    // `options.outputs`: all of them are created before the first test.
    explicit WaylandTestSession(CompositorOptions options);
    static WaylandTestSession& current();

    void SetUp() override;
    void TearDown() override;

    // Why the session is not up; empty when it is.
    const std::string& failure() const { return m_failure; }
    HeadlessCompositor& compositor() { return *m_compositor; }
    VirtualPointer& pointer() { return *m_pointer; }
    const std::vector<HeadlessOutput>& outputs() const { return m_options.outputs; }
    // Puts the pointer at x, y of `output`.
    Result<bool> pointTo(const HeadlessOutput& output, int x, int y);
    // What `output` shows; a test failure, and an empty image, where it cannot be read or is
    // not the output's size.
    ScreenImage screenshot(const HeadlessOutput& output);

private:
    static inline WaylandTestSession* s_current = nullptr;
    CompositorOptions m_options;
    std::unique_ptr<HeadlessCompositor> m_compositor;
    std::unique_ptr<VirtualPointer> m_pointer;
    std::optional<ProgramProcess> m_keyboard; // a wtype that only waits, keeping its keyboard
    std::string m_failure;
};

} // namespace ondessa::e2e
