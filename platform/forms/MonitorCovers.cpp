#include "platform/forms/MonitorCovers.h"

#include <algorithm>
#include <span>

namespace ondessa::forms {

using graphics::Rect;

MonitorCovers::MonitorCovers(platform::WindowSystem& windowSystem)
    : m_windowSystem(windowSystem)
{
    followMonitors();
}

MonitorCovers::~MonitorCovers()
{
    for (Cover& cover : m_covers)
        destroyCover(cover);
}

std::vector<platform::Monitor> MonitorCovers::monitorsToCover() const
{
    std::vector<platform::Monitor> all = m_windowSystem.monitors();
    if (all.empty())
        return {};
    // A monitor that overlaps one covered before it (a mirror of the primary, say) is left to
    // that window: two windows that each keep themselves on top would take turns for ever.
    std::vector<platform::Monitor> covered { all.front() };
    std::vector<platform::Monitor> wanted;
    for (const platform::Monitor& monitor : std::span(all).subspan(1)) {
        const bool overlaps = std::any_of(covered.begin(), covered.end(), [&](const platform::Monitor& other) {
            return other.screen == monitor.screen && !other.bounds.intersected(monitor.bounds).isEmpty();
        });
        if (monitor.bounds.isEmpty() || overlaps)
            continue;
        covered.push_back(monitor);
        wanted.push_back(monitor);
    }
    return wanted;
}

void MonitorCovers::followMonitors()
{
    const std::vector<platform::Monitor> wanted = monitorsToCover();
    for (Cover& cover : m_covers)
        if (std::find(wanted.begin(), wanted.end(), cover.monitor) == wanted.end())
            destroyCover(cover);
    std::erase_if(m_covers, [](const Cover& cover) { return cover.window == platform::kNoWindow; });
    for (const platform::Monitor& monitor : wanted) {
        const bool covered = std::any_of(m_covers.begin(), m_covers.end(), [&](const Cover& c) { return c.monitor == monitor; });
        if (covered)
            continue;
        Cover& cover = m_covers.emplace_back();
        cover.monitor = monitor;
        createWindow(cover);
        fill(cover);
        if (m_shown)
            showCover(cover);
    }
}

void MonitorCovers::createWindow(Cover& cover)
{
    platform::WindowDescription description;
    description.kind = platform::WindowKind::Cover;
    description.bounds = cover.monitor.bounds;
    description.screen = cover.monitor.screen;
    cover.window = m_windowSystem.createWindow(description);
    const Rect bounds = cover.monitor.bounds;
    cover.store = m_windowSystem.createBackingStore(cover.window, { bounds.width, bounds.height }, graphics::kOpaque);
}

void MonitorCovers::fill(Cover& cover)
{
    graphics::Surface& pixels = cover.store->pixels();
    const Rect bounds = cover.monitor.bounds;
    pixels.fill(graphics::kOpaque);
    if (m_captured && !cover.store->captureScreen(bounds, { 0, 0 }))
        pixels.fill(graphics::kOpaque); // unreadable: black, as the form's own capture (a capture may fail part-way)
    if (m_mask)
        cover.store->mask(cover.store->rect(), *m_mask);
    cover.changed = cover.store->rect();
}

void MonitorCovers::captureDesktop()
{
    m_captured = true;
    m_mask.reset();
    for (Cover& cover : m_covers)
        fill(cover);
}

void MonitorCovers::mask(graphics::Pixel colour)
{
    m_mask = m_mask ? (*m_mask & colour) : colour;
    for (Cover& cover : m_covers)
        cover.changed = cover.changed.united(cover.store->mask(cover.store->rect(), colour));
}

void MonitorCovers::show()
{
    m_shown = true;
    for (Cover& cover : m_covers)
        showCover(cover);
}

void MonitorCovers::showCover(Cover& cover)
{
    m_windowSystem.showWindow(cover.window);
    cover.changed = cover.store->rect();
}

void MonitorCovers::hide()
{
    m_shown = false;
    for (Cover& cover : m_covers)
        if (cover.window != platform::kNoWindow)
            m_windowSystem.hideWindow(cover.window);
}

void MonitorCovers::destroyCover(Cover& cover)
{
    cover.store.reset(); // before its window
    if (cover.window != platform::kNoWindow)
        m_windowSystem.destroyWindow(cover.window);
    cover.window = platform::kNoWindow;
}

bool MonitorCovers::present()
{
    if (!m_shown)
        return false;
    bool presented = false;
    for (Cover& cover : m_covers) {
        const Rect dirty = cover.changed.intersected(cover.store->rect());
        cover.changed = {};
        if (dirty.isEmpty())
            continue;
        cover.store->flush(std::span(&dirty, 1));
        presented = true;
    }
    return presented;
}

MonitorCovers::Cover* MonitorCovers::find(platform::WindowHandle window)
{
    if (window == platform::kNoWindow)
        return nullptr;
    const auto found = std::find_if(m_covers.begin(), m_covers.end(), [&](const Cover& c) { return c.window == window; });
    return found == m_covers.end() ? nullptr : &*found;
}

bool MonitorCovers::owns(platform::WindowHandle window) const
{
    return const_cast<MonitorCovers*>(this)->find(window) != nullptr;
}

std::optional<platform::Event> MonitorCovers::forForm(const platform::Event& event, platform::WindowHandle form, Rect formBounds)
{
    Cover* cover = std::visit(
        [&](const auto& e) -> Cover* {
            if constexpr (requires { e.window; })
                return find(e.window);
            else
                return nullptr;
        },
        event);
    if (!cover)
        return std::nullopt;
    const graphics::Point offset { cover->monitor.bounds.x - formBounds.x, cover->monitor.bounds.y - formBounds.y };
    if (const auto* expose = std::get_if<platform::ExposeEvent>(&event)) {
        cover->changed = cover->changed.united(expose->area);
        return std::nullopt;
    }
    if (std::holds_alternative<platform::WindowDestroyedEvent>(event)) {
        // Another program destroyed it: a new one shows the same pixels.
        const graphics::Surface shown = cover->store->pixels();
        cover->store.reset(); // before its window
        m_windowSystem.destroyWindow(cover->window);
        createWindow(*cover);
        cover->store->pixels().copyFrom(shown, shown.rect(), { 0, 0 });
        if (m_shown)
            showCover(*cover);
        return std::nullopt;
    }
    // Pointer events move into the form's coordinates.
    const auto routedPointer = [&](auto routed) -> platform::Event {
        routed.window = form;
        routed.position = { routed.position.x + offset.x, routed.position.y + offset.y };
        return routed;
    };
    if (const auto* move = std::get_if<platform::MouseMoveEvent>(&event))
        return routedPointer(*move);
    if (const auto* button = std::get_if<platform::MouseButtonEvent>(&event))
        return routedPointer(*button);
    if (auto key = std::get_if<platform::KeyEvent>(&event)) {
        platform::KeyEvent routed = *key;
        routed.window = form;
        return routed;
    }
    return std::nullopt; // a close request for a cover is not the form's to answer
}

std::vector<MonitorCovers::CoverView> MonitorCovers::covers() const
{
    std::vector<CoverView> views;
    for (const Cover& cover : m_covers)
        views.push_back({ cover.monitor, cover.window, &cover.store->pixels() });
    return views;
}

} // namespace ondessa::forms
