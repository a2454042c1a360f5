/*
 * Keeps a window and a backing store for each monitor after the first that overlaps no earlier
 * one, and fills them with black or the desktop. followMonitors() matches the covers to the
 * monitors, and new covers get their pixels through fill(). Drawing gathers in each cover's
 * changed rectangle until present() flushes it. m_captured, m_mask and m_shown hold what a cover
 * created later must catch up with. When the displays change, originMoved() and shownParts() must
 * be called before followMonitors(), which resets the origin and may destroy covers.
 */
#include "platform/forms/MonitorCovers.h"

#include "platform/forms/FormCompositor.h"

#include <algorithm>
#include <span>

namespace ondessa::forms {

using graphics::Rect;

namespace {

// Subtracts the point and keeps the size: an area at x 1920 moved back by 1920 lies at x 0.
// Passing another area's corner as the point turns desktop coordinates into coordinates local to
// that area.
Rect movedBack(Rect area, graphics::Point moved)
{
    return { area.x - moved.x, area.y - moved.y, area.width, area.height };
}

// The drawing a desktop fill does, on a cover's store (black until captured).
struct StoreTarget {
    platform::WindowBackingStore& store;
    void blacken(Rect area) { store.pixels().fillRect(area, graphics::kOpaque); }
    bool capture(Rect area, graphics::Point at) { return store.captureScreen(area, at); }
    void mask(Rect area, graphics::Pixel pen) { store.mask(area, pen); }
    void draw(std::shared_ptr<const graphics::Surface> pixels, graphics::Point at) { store.drawPicture(std::move(pixels), at); }
};

// The same on the form, each change noted so that it is presented.
struct FormTarget {
    FormCompositor& form;
    void blacken(Rect area) { form.fill(area, graphics::kOpaque); }
    bool capture(Rect area, graphics::Point at)
    {
        // Black where the capture is clipped, not the back colour.
        blacken({ at.x, at.y, area.width, area.height });
        const bool captured = form.captureScreen(area, at);
        // The whole area is noted, since the black around a clipped capture has to be presented
        // too.
        form.drawingChanged({ at.x, at.y, area.width, area.height });
        return captured;
    }
    void mask(Rect area, graphics::Pixel pen) { form.mask(area, pen); }
    void draw(std::shared_ptr<const graphics::Surface> pixels, graphics::Point at) { form.drawPicture(std::move(pixels), at); }
};

} // namespace

MonitorCovers::MonitorCovers(platform::WindowSystem& windowSystem)
    : m_windowSystem(windowSystem)
    , m_origin(windowSystem.screenMetrics().origin)
{
    followMonitors();
}

MonitorCovers::~MonitorCovers()
{
    for (Cover& cover : m_covers)
        destroyCover(cover);
}

// The first monitor in the list is taken as the form's own and gets no cover. Empty monitors are
// skipped as well.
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
        // Bounds are compared only within the same screen, because equal coordinates on different
        // screens are different places.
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

graphics::Point MonitorCovers::originMoved() const
{
    const graphics::Point origin = m_windowSystem.screenMetrics().origin;
    return { origin.x - m_origin.x, origin.y - m_origin.y };
}

// The pixels are copied, so the parts stay usable after followMonitors() destroys the covers they
// came from.
std::vector<MonitorCovers::ShownPart> MonitorCovers::shownParts(graphics::Point moved)
{
    std::vector<ShownPart> parts;
    for (Cover& cover : m_covers)
        parts.push_back({ movedBack(cover.monitor.bounds, moved), std::make_shared<const graphics::Surface>(cover.store->pixels()) });
    return parts;
}

void MonitorCovers::followMonitors(graphics::Point moved, std::span<const ShownPart> shown)
{
    m_origin = m_windowSystem.screenMetrics().origin;
    const std::vector<platform::Monitor> wanted = monitorsToCover();
    for (Cover& cover : m_covers) {
        platform::Monitor now = cover.monitor;
        now.bounds = movedBack(now.bounds, moved);
        // The match includes the bounds, so a monitor that changed size loses its cover here and
        // gets a new one below, filled from the shown parts where they reach.
        if (std::find(wanted.begin(), wanted.end(), now) == wanted.end()) {
            destroyCover(cover);
        } else if (now != cover.monitor) {
            // The same place on the screen, named anew.
            cover.monitor = now;
            m_windowSystem.setWindowBounds(cover.window, now.bounds);
        }
    }
    // destroyCover() leaves kNoWindow behind as the mark to erase by. Erasing after the loop keeps
    // its iteration valid.
    std::erase_if(m_covers, [](const Cover& cover) { return cover.window == platform::kNoWindow; });
    for (const platform::Monitor& monitor : wanted) {
        const bool covered = std::any_of(m_covers.begin(), m_covers.end(), [&](const Cover& c) { return c.monitor == monitor; });
        if (covered)
            continue;
        // Growing the vector can move the other covers, so references and find() results from
        // before this call must not be used after it.
        Cover& cover = m_covers.emplace_back();
        cover.monitor = monitor;
        createWindow(cover);
        // Filled before it is shown: once visible, the window would hide the desktop that the
        // capture has to read.
        fill(cover, shown);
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

void MonitorCovers::fill(Cover& cover, std::span<const ShownPart> shown)
{
    cover.store->pixels().fill(graphics::kOpaque);
    // A captured cover gets its mask inside fillDesktop(), and only on newly read pieces. Without
    // a capture the mask applies to the whole black store.
    if (m_captured) {
        StoreTarget target { *cover.store };
        fillDesktop(target, cover.monitor.bounds, shown);
    } else if (m_mask) {
        cover.store->mask(cover.store->rect(), *m_mask);
    }
    cover.changed = cover.store->rect();
}

void MonitorCovers::fillWithDesktop(FormCompositor& form, Rect area, std::span<const ShownPart> shown)
{
    FormTarget target { form };
    fillDesktop(target, area, shown);
}

// Splits the area into pieces that no shown part covers, reads and masks those, then draws the
// shown parts in their places. For an area 1000 wide at x 1920 and a full-height part 400 wide at
// the same corner, the piece from x 2320, 600 wide, is captured to local x 400 and the part is
// drawn at local x 0.
template<typename Target>
void MonitorCovers::fillDesktop(Target& target, Rect area, std::span<const ShownPart> shown)
{
    std::vector<Rect> unread { area };
    for (const ShownPart& part : shown) {
        std::vector<Rect> rest;
        for (const Rect& piece : unread)
            graphics::forEachPartOutside(piece, part.area, [&](Rect outside) { rest.push_back(outside); });
        unread = std::move(rest);
    }
    for (const Rect& piece : unread) {
        const Rect local = movedBack(piece, { area.x, area.y });
        if (!target.capture(piece, { local.x, local.y }))
            target.blacken(local); // unreadable: black, as the form's own capture
        // Applied piece by piece because the shown parts already carry the mask from when they
        // were on the screen.
        if (m_mask)
            target.mask(local, *m_mask);
    }
    // The offset can be negative: a part at x 1000 in an area at x 1200 is drawn at -200, so that
    // its right columns land inside.
    for (const ShownPart& part : shown)
        if (!part.area.intersected(area).isEmpty())
            target.draw(part.pixels, { part.area.x - area.x, part.area.y - area.y });
}

void MonitorCovers::captureDesktop()
{
    m_captured = true;
    // Dropped before the fill, or the old mask would be applied to the fresh capture.
    m_mask.reset();
    for (Cover& cover : m_covers)
        fill(cover);
}

void MonitorCovers::mask(graphics::Pixel colour)
{
    // Masks add up by AND, so one stored value stands for all of them: 0xFFF0 followed by 0xFF0F
    // leaves 0xFF00. A cover created later applies that value once and matches the others.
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

// Marks the whole store as changed, so the next present() puts all of it into the newly shown
// window.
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

// Changes made while hidden stay recorded, because the early return leaves them alone. Each
// rectangle is clipped to its store, since an exposed area is added as it was reported.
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

// kNoWindow is refused first so that it cannot match a cover without a window. The pointer holds
// only until m_covers changes.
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

// An empty result means either that the event belongs to no cover or that it was dealt with here;
// owns() tells the two apart.
std::optional<platform::Event> MonitorCovers::forForm(const platform::Event& event, platform::WindowHandle form, Rect formBounds)
{
    // Event types without a window member cannot belong to a cover, and the requires test lets
    // them compile to a null result.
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
    // With a cover at x 1920 and the form at x 0 the offset is 1920, so a pointer at 10 in the
    // cover reaches the form at 1930.
    const graphics::Point offset { cover->monitor.bounds.x - formBounds.x, cover->monitor.bounds.y - formBounds.y };
    if (const auto* expose = std::get_if<platform::ExposeEvent>(&event)) {
        cover->changed = cover->changed.united(expose->area);
        return std::nullopt;
    }
    if (std::holds_alternative<platform::WindowDestroyedEvent>(event)) {
        // Another program destroyed it: a new one shows the same pixels.
        const graphics::Surface shown = cover->store->pixels();
        // The pixels had to be copied out first, as they go with the store.
        cover->store.reset(); // before its window
        m_windowSystem.destroyWindow(cover->window);
        createWindow(*cover);
        // createWindow() gives a black store, so the saved pixels go back before the window is
        // shown.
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

// Each content pointer refers to a cover's own store and is valid only until that store is
// replaced or destroyed.
std::vector<MonitorCovers::CoverView> MonitorCovers::covers() const
{
    std::vector<CoverView> views;
    for (const Cover& cover : m_covers)
        views.push_back({ cover.monitor, cover.window, &cover.store->pixels() });
    return views;
}

} // namespace ondessa::forms
