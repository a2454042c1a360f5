/*
 * Simulates a display in memory, so the program can run against scripted input and its output can
 * be inspected. Windows are records of the pixels last presented, composed over a desktop picture
 * for screenshots and screen captures alike. The clock moves forward when the program waits,
 * without real sleeping. Polling an empty queue ends a pass, which runs the scheduled actions that
 * are due and then the observer.
 */
#include "platform/backends/headless/HeadlessBackend.h"

#include "platform/backends/headless/HeadlessBackingStore.h"

#include <fstream>
#include <stdexcept>

namespace ondessa::platform {

HeadlessBackend::HeadlessBackend(HeadlessOptions options)
    : m_options(std::move(options))
    , m_instanceGuard(m_options.anotherInstanceRunning)
{
    graphics::Rect all { 0, 0, m_options.screen.width, m_options.screen.height };
    for (const Monitor& monitor : m_options.otherMonitors)
        all = all.united(monitor.bounds);
    // Monitor bounds are relative to the primary monitor; adding its origin gives the place in the
    // system's own coordinates. With a 640-wide monitor left of the primary, all.x is -640, and an
    // origin.x of 640 gives 0.
    m_desktopPlace = { all.x + m_options.origin.x, all.y + m_options.origin.y };
    if (m_options.desktop.isEmpty())
        m_options.desktop = graphics::Surface(all.width, all.height, graphics::makePixel(128, 128, 128));
}

HeadlessBackend::~HeadlessBackend() = default;

// The action runs once, at the end of the first pass whose count reaches `passes`; a count already
// reached means the next pass.
void HeadlessBackend::atPass(std::uint64_t passes, std::function<void(HeadlessBackend&)> action)
{
    m_scheduled.emplace(passes, std::move(action));
}

// Unlike find(), this also returns destroyed windows, so their last state can still be read.
const HeadlessBackend::WindowRecord* HeadlessBackend::window(WindowHandle handle) const
{
    const auto it = m_windows.find(handle);
    return it == m_windows.end() ? nullptr : &it->second;
}

HeadlessBackend::WindowRecord* HeadlessBackend::find(WindowHandle handle)
{
    const auto it = m_windows.find(handle);
    return it == m_windows.end() || it->second.destroyed ? nullptr : &it->second;
}

graphics::Surface HeadlessBackend::screenshot() const
{
    graphics::Surface screen = m_options.desktop;
    const graphics::Point origin = desktopOrigin();
    // Windows overlap in the container's order: neither the window's kind nor showing it again
    // raises it. Subtracting the origin turns desktop pixels into picture positions: with origin.x
    // at -640, a window at x = -600 starts in column 40.
    for (const auto& [handle, record] : m_windows)
        if (record.visible && !record.destroyed)
            screen.copyFrom(record.presented, record.presented.rect(),
                { record.description.bounds.x - origin.x, record.description.bounds.y - origin.y });
    return screen;
}

// Writes a binary PPM, three bytes a pixel without alpha. A file that could not be opened leaves
// the stream failed, so the result is false.
bool HeadlessBackend::saveScreenshot(const std::string& path) const
{
    const graphics::Surface screen = screenshot();
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << screen.width() << ' ' << screen.height() << "\n255\n";
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x) {
            const graphics::Pixel p = screen.pixel(x, y);
            const char rgb[3] = { char(graphics::redOf(p)), char(graphics::greenOf(p)), char(graphics::blueOf(p)) };
            out.write(rgb, 3);
        }
    return bool(out);
}

ScreenMetrics HeadlessBackend::screenMetrics() const
{
    return { m_options.screen, m_options.dotsPerInchX, m_options.dotsPerInchY, m_options.origin };
}

std::vector<Monitor> HeadlessBackend::monitors() const
{
    std::vector<Monitor> all { { { 0, 0, m_options.screen.width, m_options.screen.height } } };
    all.insert(all.end(), m_options.otherMonitors.begin(), m_options.otherMonitors.end());
    return all;
}

bool HeadlessBackend::captureScreen(graphics::Surface& target, graphics::Rect area, graphics::Point at)
{
    // Counted before the check, so refused captures count too.
    ++m_captures;
    if (!m_options.captureWorks)
        return false;
    const graphics::Point origin = desktopOrigin();
    area.x -= origin.x;
    area.y -= origin.y;
    // The source is the composed screen, so a capture includes the program's own visible windows.
    target.copyFrom(screenshot(), area, at);
    return true;
}

WindowHandle HeadlessBackend::createWindow(const WindowDescription& description)
{
    const WindowHandle handle = m_nextHandle++;
    WindowRecord record;
    record.description = description;
    record.description.icon = nullptr; // the caller's pointer does not outlive the call
    record.presented = graphics::Surface(description.bounds.width, description.bounds.height, 0);
    m_windows.emplace(handle, std::move(record));
    return handle;
}

void HeadlessBackend::destroyWindow(WindowHandle window)
{
    if (WindowRecord* record = find(window)) {
        record->visible = false;
        // The record stays in the map, but find() now rejects the handle, so later calls on this
        // window change nothing.
        record->destroyed = true;
    }
}

void HeadlessBackend::setWindowBounds(WindowHandle window, graphics::Rect bounds)
{
    if (WindowRecord* record = find(window)) {
        record->description.bounds = bounds;
        // Old content keeps its place at the top-left and new area starts as 0: growing from 100
        // to 150 wide leaves 50 blank columns on the right.
        graphics::Surface resized(bounds.width, bounds.height, 0);
        resized.copyFrom(record->presented, record->presented.rect(), { 0, 0 });
        record->presented = std::move(resized);
    }
}

void HeadlessBackend::showWindow(WindowHandle window)
{
    if (WindowRecord* record = find(window))
        record->visible = true;
}

void HeadlessBackend::hideWindow(WindowHandle window)
{
    if (WindowRecord* record = find(window))
        record->visible = false;
}

std::unique_ptr<WindowBackingStore> HeadlessBackend::createBackingStore(WindowHandle window, graphics::Size size, graphics::Pixel fill)
{
    if (WindowRecord* record = find(window))
        ++record->backingStores;
    return std::make_unique<HeadlessBackingStore>(*this, window, size, fill);
}

void HeadlessBackend::showPixels(WindowHandle window, const graphics::Surface& surface, std::span<const graphics::Rect> dirty)
{
    WindowRecord* record = find(window);
    if (!record)
        return;
    for (const graphics::Rect& area : dirty) {
        record->presented.copyFrom(surface, area, { area.x, area.y });
        // Logs the rectangle as it was asked for, not as clipped by the copy.
        m_presents.push_back({ window, area });
    }
}

std::function<graphics::Surface()> HeadlessBackend::keepCopy(const graphics::Surface& pixels)
{
    if (!m_options.keepsCopies)
        return {};
    ++m_copiesKept;
    // Copies of the returned function share one snapshot, which later drawing into `pixels` does
    // not alter.
    return [copy = std::make_shared<const graphics::Surface>(pixels)] { return *copy; };
}

void HeadlessBackend::finishPass()
{
    ++m_passes;
    for (auto it = m_scheduled.begin(); it != m_scheduled.end() && it->first <= m_passes;) {
        // Moved out and erased before the call, so the action cannot run twice and may schedule
        // others.
        auto action = std::move(it->second);
        it = m_scheduled.erase(it);
        action(*this);
    }
    if (m_passObserver)
        m_passObserver(*this);
}

std::optional<Event> HeadlessBackend::pollEvent()
{
    if (m_queue.empty()) {
        // Input that an action queues now arrives with the next pass, so that passes count
        // DoEvents calls exactly.
        finishPass();
        return std::nullopt;
    }
    Event event = std::move(m_queue.front());
    m_queue.pop_front();
    return event;
}

void HeadlessBackend::waitForEvents(TimePoint deadline)
{
    if (!m_queue.empty())
        return;
    // No deadline: the clock stays put, since jumping to the maximum would leave it there for
    // good.
    if (deadline == TimePoint::max()) {
        // Nothing but a scripted action can wake this loop now; without one it would hang.
        if (m_scheduled.empty() && !m_passObserver)
            throw std::logic_error("headless display: the program waits for input that no test will send");
        finishPass();
        return;
    }
    // A deadline already passed leaves the clock alone: at 100 ms, waiting until 116 gives 116,
    // until 90 stays at 100.
    if (deadline > m_now)
        m_now = deadline;
}

TimePoint HeadlessBackend::waitForRefresh(TimePoint due)
{
    // A refresh due in the past comes at once, at the current time: now 20 ms and due 16 returns
    // 20.
    m_now = std::max(m_now, due);
    m_refreshesWaited.push_back(m_now);
    return m_now;
}

void HeadlessBackend::setCursorVisible(bool visible)
{
    m_cursorVisible = visible;
    m_cursorChanges.push_back(visible);
}

std::optional<int> HeadlessBackend::showMessageBox(WindowHandle, std::string_view, std::string_view)
{
    return std::nullopt; // the runtime's own box, whose window the tests read
}

} // namespace ondessa::platform
