/*
 * Keeps one record per wl_output and works out the desktop's monitors from them. Registry calls
 * add and drop records, while the wl_output and xdg-output listeners write each event into the
 * matching record as it comes. A "done" event or a removal then runs the change handler, which can
 * ask for monitors anew. Places are worked out on each query, relative to the first described
 * output with a usable mode, so the order of the records decides the desktop's origin. The layout
 * manager may come before or after the outputs.
 */
#include "platform/backends/wayland/WaylandOutputs.h"

#include <wayland-client.h>
#include <xdg-output-unstable-v1-client-protocol.h>

#include <algorithm>

namespace ondessa::platform::wayland {

WaylandOutputs::~WaylandOutputs()
{
    // Destroying a record's proxies does not free the record: the vector does that after this body
    // has run.
    for (const auto& output : m_outputs)
        destroy(*output);
    if (m_layout)
        zxdg_output_manager_v1_destroy(m_layout);
}

void WaylandOutputs::destroy(Output& output)
{
    if (output.layout)
        zxdg_output_v1_destroy(output.layout);
    // The release request exists from wl_output version 3 on, and tells the compositor that we are
    // finished with the output. With an older binding it may not be sent, so there just our own
    // proxy goes.
    if (output.version >= WL_OUTPUT_RELEASE_SINCE_VERSION)
        wl_output_release(output.proxy);
    else
        wl_output_destroy(output.proxy);
}

void WaylandOutputs::useLayout(zxdg_output_manager_v1* manager)
{
    m_layout = manager;
    // Outputs added before the manager came are caught up here; later ones get their layout object
    // in add().
    for (const auto& output : m_outputs)
        followLayout(*output);
}

void WaylandOutputs::followLayout(Output& output)
{
    static const zxdg_output_v1_listener listener = { .logical_position = &WaylandOutputs::layoutPosition,
        .logical_size = &WaylandOutputs::layoutSize,
        .done = &WaylandOutputs::layoutDone,
        .name = &WaylandOutputs::layoutName,
        .description = &WaylandOutputs::layoutDescription };
    // add() and useLayout() both come through here in either order. Without a manager there is
    // nothing to ask yet, and an output that has its layout object must not get a second one.
    if (!m_layout || output.layout)
        return;
    output.layout = zxdg_output_manager_v1_get_xdg_output(m_layout, output.proxy);
    zxdg_output_v1_add_listener(output.layout, &listener, this);
}

void WaylandOutputs::layoutPosition(void* data, zxdg_output_v1* layout, std::int32_t x, std::int32_t y)
{
    // xdg-output events name their own proxy, not the wl_output, so find() cannot serve here.
    for (const auto& output : static_cast<WaylandOutputs*>(data)->m_outputs)
        if (output->layout == layout) {
            output->position = { x, y };
            // From now on geometry() leaves the position alone, whichever of the two events comes
            // last.
            output->positionFromLayout = true;
        }
}

// A zero width or height, sent or clamped, makes logicalBounds() fall back to the pixels over the
// scale.
void WaylandOutputs::layoutSize(void* data, zxdg_output_v1* layout, std::int32_t width, std::int32_t height)
{
    for (const auto& output : static_cast<WaylandOutputs*>(data)->m_outputs)
        if (output->layout == layout)
            output->logicalSize = { std::max(0, width), std::max(0, height) };
}

// The place may come after the output's own description: the monitors changed again.
void WaylandOutputs::layoutDone(void* data, zxdg_output_v1*)
{
    auto& self = *static_cast<WaylandOutputs*>(data);
    if (self.m_changed)
        self.m_changed();
}

void WaylandOutputs::add(wl_registry* registry, std::uint32_t name, std::uint32_t version)
{
    static const wl_output_listener listener = { .geometry = &WaylandOutputs::geometry,
        .mode = &WaylandOutputs::mode,
        .done = &WaylandOutputs::done,
        .scale = &WaylandOutputs::scale,
        .name = &WaylandOutputs::name,
        .description = &WaylandOutputs::description };
    auto output = std::make_unique<Output>();
    // The registry's number for this global, by which remove() finds the record again.
    output->name = name;
    // Version 2 brings the scale and "done" (without "done" an output counts as described at
    // once), version 4 the connector's name.
    output->version = std::min(version, 4u);
    // The smaller version is bound and remembered: an offer of 3 is bound as 3, an offer of 5 as
    // 4. destroy() relies on this number, not on the one offered.
    output->proxy = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, output->version));
    output->described = version < 2;
    // Listeners run when events are dispatched, not here, so the record may join m_outputs last
    // and still be found by its first event.
    wl_output_add_listener(output->proxy, &listener, this);
    followLayout(*output);
    m_outputs.push_back(std::move(output));
}

void WaylandOutputs::remove(std::uint32_t name)
{
    const auto found = std::find_if(m_outputs.begin(), m_outputs.end(), [&](const auto& o) { return o->name == name; });
    // A name that belongs to none of our outputs is ignored.
    if (found == m_outputs.end())
        return;
    // The next output becomes the program's screen: desktop pixels move by where it lay.
    if (found->get() == primary()) {
        // Must be read before the erase, while places are still relative to the output that goes.
        // monitors() filters as primary() does, so before[0] is the leaving output and before[1]
        // the next. With that one at 1920, 0, an origin of 0, 0 becomes 1920, 0. If no other is
        // left, the origin stays.
        const std::vector<Monitor> before = monitors();
        if (before.size() > 1)
            m_origin = { m_origin.x + before[1].bounds.x, m_origin.y + before[1].bounds.y };
    }
    // The protocol objects go first, then the record. Output pointers handed out earlier dangle
    // after the erase; contains() can still be asked about them, as it compares addresses without
    // reading through them.
    destroy(**found);
    m_outputs.erase(found);
    if (m_changed)
        m_changed();
}

void WaylandOutputs::geometry(void* data, wl_output* proxy, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t,
    std::int32_t, const char*, const char*, std::int32_t transform)
{
    // find() returns a const record for callers outside; the records belong to this object, so the
    // listeners may write to them.
    if (auto* output = const_cast<Output*>(static_cast<WaylandOutputs*>(data)->find(proxy))) {
        if (!output->positionFromLayout)
            output->position = { x, y };
        output->transform = transform;
    }
}

void WaylandOutputs::mode(void* data, wl_output* proxy, std::uint32_t flags, std::int32_t width, std::int32_t height,
    std::int32_t refresh)
{
    // A compositor may list modes that are not in use; those must not overwrite the current one.
    if (!(flags & WL_OUTPUT_MODE_CURRENT))
        return;
    if (auto* output = const_cast<Output*>(static_cast<WaylandOutputs*>(data)->find(proxy))) {
        output->pixels = { width, height };
        output->refreshMilliHertz = std::max(0, refresh);
    }
}

void WaylandOutputs::scale(void* data, wl_output* proxy, std::int32_t factor)
{
    // logicalBounds() divides by the scale, so it is kept at 1 or more.
    if (auto* output = const_cast<Output*>(static_cast<WaylandOutputs*>(data)->find(proxy)))
        output->scale = std::max(1, factor);
}

void WaylandOutputs::name(void* data, wl_output* proxy, const char* connector)
{
    // A std::string cannot be built from a null pointer.
    if (auto* output = const_cast<Output*>(static_cast<WaylandOutputs*>(data)->find(proxy)))
        output->connector = connector ? connector : "";
}

void WaylandOutputs::done(void* data, wl_output* proxy)
{
    auto& self = *static_cast<WaylandOutputs*>(data);
    if (auto* output = const_cast<Output*>(self.find(proxy))) {
        // Later changes of mode, scale or place end in "done" too, so the handler runs again for
        // an output already described.
        output->described = true;
        if (self.m_changed)
            self.m_changed();
    }
}

const WaylandOutputs::Output* WaylandOutputs::find(wl_output* proxy) const
{
    for (const auto& output : m_outputs)
        if (output->proxy == proxy)
            return output.get();
    return nullptr;
}

bool WaylandOutputs::contains(const Output* output) const
{
    return std::any_of(m_outputs.begin(), m_outputs.end(), [&](const auto& o) { return o.get() == output; });
}

// The test for a usable output must stay the same as in monitors(): remove() counts on the first
// monitor being this output.
const WaylandOutputs::Output* WaylandOutputs::primary() const
{
    for (const auto& output : m_outputs)
        if (output->described && output->pixels.width > 0 && output->pixels.height > 0)
            return output.get();
    return nullptr;
}

graphics::Size WaylandOutputs::shownPixels(const Output& output)
{
    return WaylandOutputGeometry::shownPixels(output.pixels, output.transform);
}

graphics::Rect WaylandOutputs::logicalBounds(const Output& output)
{
    const graphics::Size shown = shownPixels(output);
    // Both logical sides must be known, else the size is derived: 3840 x 2160 shown pixels at
    // scale 2 give 1920 x 1080 units. The division drops any remainder.
    const graphics::Size size = output.logicalSize.width > 0 && output.logicalSize.height > 0
        ? output.logicalSize
        : graphics::Size { shown.width / output.scale, shown.height / output.scale };
    return { output.position.x, output.position.y, size.width, size.height };
}

WaylandOutputGeometry::PixelsPerUnit WaylandOutputs::density() const
{
    // A held density wins even when no output is left.
    if (m_heldDensity)
        return *m_heldDensity;
    const Output* first = primary();
    return first ? WaylandOutputGeometry::pixelsPerUnit(logicalBounds(*first), shownPixels(*first))
                 : WaylandOutputGeometry::PixelsPerUnit {};
}

void WaylandOutputs::holdDensity()
{
    // Without a usable output nothing is held and the density goes on following the first one. A
    // second call changes nothing, since density() then returns the held value.
    if (primary())
        m_heldDensity = density();
}

double WaylandOutputs::desktopPixelsPerUnit() const
{
    // Gives the horizontal density alone; desktopBounds() uses the whole pair.
    return density().x;
}

graphics::Rect WaylandOutputs::desktopBounds(const Output& output) const
{
    const Output* first = primary();
    // With no first output to measure from, the output stands at 0, 0 in its own pixels.
    if (!first)
        return { 0, 0, shownPixels(output).width, shownPixels(output).height };
    const graphics::Rect firstLogical = logicalBounds(*first);
    return WaylandOutputGeometry::desktopRect(logicalBounds(output), { firstLogical.x, firstLogical.y }, density());
}

std::vector<Monitor> WaylandOutputs::monitors() const
{
    std::vector<Monitor> result;
    for (const auto& output : m_outputs)
        if (output->described && output->pixels.width > 0 && output->pixels.height > 0)
            result.push_back({ desktopBounds(*output), 0 });
    return result;
}

const WaylandOutputs::Output* WaylandOutputs::showing(graphics::Rect bounds) const
{
    const Output* best = nullptr;
    long long bestArea = 0;
    for (const auto& output : m_outputs) {
        if (!output->described)
            continue;
        const graphics::Rect place = desktopBounds(*output);
        // An exact match ends the search, even if an earlier output overlaps the bounds.
        if (place == bounds)
            return output.get();
        const graphics::Rect common = place.intersected(bounds);
        // Widened before multiplying, as an int could overflow on very large areas.
        const long long area = common.isEmpty() ? 0 : (long long)common.width * common.height;
        // For outputs at x 0 and 1920, each 1920 x 1080, bounds at 1800, 0 of 400 x 1080 share 120
        // columns with the first and 280 with the second, which wins. On a tie the earlier output
        // stays, and without any overlap the result is null.
        if (area > bestArea) {
            best = output.get();
            bestArea = area;
        }
    }
    return best;
}

} // namespace ondessa::platform::wayland
