/*
 * Brings up a compositor, then its pointer, its keyboard and any further outputs, and keeps them
 * for the tests that follow. Setup stops at the first step that fails and stores the message, so
 * the handles of later steps stay empty and must not be used. Pointing and screenshots work from
 * the configured outputs.
 */
#include "tests/e2e/wayland/WaylandTestSession.h"

#include <algorithm>

namespace ondessa::e2e {

WaylandTestSession::WaylandTestSession(CompositorOptions options)
    : m_options(std::move(options))
{
    s_current = this;
}

WaylandTestSession& WaylandTestSession::current()
{
    return *s_current;
}

void WaylandTestSession::SetUp()
{
    auto compositor = HeadlessCompositor::start(m_options);
    if (!compositor) {
        m_failure = compositor.error().message;
        return;
    }
    m_compositor = std::move(compositor).value();
    // Before any program starts: a real seat has its pointer from the start.
    auto pointer = VirtualPointer::connect(m_compositor->socketPath());
    if (!pointer) {
        m_failure = pointer.error().message;
        return;
    }
    m_pointer = std::move(pointer).value();
    // The wait is in milliseconds, so the keyboard lasts one hour.
    auto keyboard = ProgramProcess::start(m_compositor->clientLaunch(findOnPath("wtype"), { "-s", "3600000" }));
    if (!keyboard) {
        m_failure = "wtype: " + keyboard.error().message;
        return;
    }
    m_keyboard.emplace(std::move(keyboard).value());
    // Counts from 1 because the compositor already has its first output: three configured outputs
    // mean two calls.
    for (std::size_t count = 1; count < m_options.outputs.size(); ++count) {
        auto created = m_compositor->createOutput();
        if (!created) {
            m_failure = created.error().message;
            return;
        }
    }
}

void WaylandTestSession::TearDown()
{
    // Clients go before the compositor they are connected to.
    m_keyboard.reset();
    m_pointer.reset();
    m_compositor.reset();
}

Result<bool> WaylandTestSession::pointTo(const HeadlessOutput& output, int x, int y)
{
    int layoutWidth = 0;
    int layoutHeight = 0;
    // Outputs of 800x600 at 0,0 and 640x480 at 800,0 give a layout of 1440x600.
    for (const HeadlessOutput& each : m_options.outputs) {
        layoutWidth = std::max(layoutWidth, each.x + each.width);
        layoutHeight = std::max(layoutHeight, each.y + each.height);
    }
    return m_pointer->moveTo(output.x + x, output.y + y, layoutWidth, layoutHeight);
}

ScreenImage WaylandTestSession::screenshot(const HeadlessOutput& output)
{
    auto shot = m_compositor->screenshot(output.name);
    if (!shot) {
        ADD_FAILURE() << shot.error().message;
        return {};
    }
    EXPECT_EQ(shot.value().width, output.width);
    EXPECT_EQ(shot.value().height, output.height);
    return std::move(shot).value();
}

} // namespace ondessa::e2e
