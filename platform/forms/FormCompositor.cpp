/*
 * Keeps two changed rectangles and two flags for a form and brings its window up to date in two
 * steps. fill, mask and drawPicture work on the surface drawingSurface() picks and report to
 * drawingChanged(), which chooses the rectangle that grows. update() then raises Paint, carries
 * the persistent image into the window's pixels and draws the controls; present() flushes what
 * changed. update() has to come before present(), because with AutoRedraw on, drawing enters
 * m_contentChanged only there.
 */
#include "platform/forms/FormCompositor.h"

#include "platform/forms/Form.h"
#include "platform/forms/Runtime.h"

#include <algorithm>

namespace ondessa::forms {

using graphics::Rect;
using graphics::Size;

namespace {

// What fits of `old` into `fresh`, where it was.
void copyOver(graphics::Surface& fresh, const graphics::Surface& old)
{
    fresh.copyFrom(old, old.rect(), { 0, 0 });
}

} // namespace

// The form may still be under construction here, since the compositor is one of its members, so
// only the reference is stored and nothing is asked of the form.
FormCompositor::FormCompositor(Form& form, bool autoRedraw)
    : m_form(form)
    , m_autoRedraw(autoRedraw)
{
}

FormCompositor::~FormCompositor() = default;

graphics::Pixel FormCompositor::backColor() const
{
    return graphics::pixelFromOleColor(m_form.BackColor());
}

graphics::Surface& FormCompositor::content()
{
    if (m_store)
        return m_store->pixels();
    if (m_unattached.size() != m_size)
        m_unattached = graphics::Surface(m_size.width, m_size.height, backColor());
    return m_unattached;
}

const graphics::Surface& FormCompositor::content() const
{
    return const_cast<FormCompositor*>(this)->content();
}

void FormCompositor::resize(Size size)
{
    const Rect whole { 0, 0, size.width, size.height };
    m_size = size;
    if (m_store) {
        // A window of a new size gets a new store.
        auto fresh = Runtime::current().windowSystem().createBackingStore(m_window, size, backColor());
        // The old store has to live until its pixels are copied; the assignment below destroys it.
        copyOver(fresh->pixels(), m_store->pixels());
        m_store = std::move(fresh);
    } else if (!m_unattached.isEmpty()) {
        graphics::Surface fresh(size.width, size.height, backColor());
        copyOver(fresh, m_unattached);
        m_unattached = std::move(fresh);
    }
    if (hasSeparateImage()) {
        graphics::Surface fresh(size.width, size.height, backColor());
        copyOver(fresh, m_image);
        m_image = std::move(fresh);
        m_controlsChanged = true; // the controls go over the whole image again
    }
    m_contentChanged = whole;
    // With AutoRedraw on, the image survives the new size, so no Paint is needed; otherwise the
    // newly uncovered part holds only BackColor until Paint runs.
    m_needsPaint = !m_autoRedraw;
}

void FormCompositor::attach(platform::WindowHandle window)
{
    m_window = window;
    m_store = Runtime::current().windowSystem().createBackingStore(window, m_size, backColor());
    if (!m_unattached.isEmpty()) {
        copyOver(m_store->pixels(), m_unattached);
        m_unattached = {};
    }
}

void FormCompositor::detach()
{
    m_store.reset();
    m_window = platform::kNoWindow;
    m_unattached = {};
    m_image = {};
    m_imageChanged = {};
    m_contentChanged = {};
}

void FormCompositor::shown()
{
    m_needsPaint = !m_autoRedraw;
    m_controlsChanged = true;
    m_contentChanged = Rect { 0, 0, m_size.width, m_size.height };
}

void FormCompositor::setAutoRedraw(bool on)
{
    // Switched on, the image starts as what the window shows; switched off, the window keeps
    // showing what it shows.
    if (on == m_autoRedraw)
        return;
    m_autoRedraw = on;
    m_image = {};
}

// Fetch this anew for each drawing: update() moves the image apart from the store or back into it
// as controls appear and vanish, and resize() replaces the surfaces.
graphics::Surface& FormCompositor::drawingSurface()
{
    return hasSeparateImage() ? m_image : content();
}

const graphics::Surface& FormCompositor::image() const
{
    return hasSeparateImage() ? m_image : content();
}

void FormCompositor::drawingChanged(Rect area)
{
    if (area.isEmpty())
        return;
    // An image change still has to pass through update() to reach the window, while a change to
    // the window's own pixels only needs presenting.
    if (m_autoRedraw)
        m_imageChanged = m_imageChanged.united(area);
    else
        m_contentChanged = m_contentChanged.united(area);
}

Rect FormCompositor::fill(Rect area, graphics::Pixel pen)
{
    const Rect touched = drawingSurface().fillRect(area, pen);
    drawingChanged(touched);
    return touched;
}

Rect FormCompositor::mask(Rect area, graphics::Pixel pen)
{
    // The store can mask only its own pixels; a separate image is plain memory and goes through
    // the surface instead.
    const Rect touched = m_store && !hasSeparateImage() ? m_store->mask(area, pen) : drawingSurface().maskRect(area, pen);
    drawingChanged(touched);
    return touched;
}

Rect FormCompositor::drawPicture(std::shared_ptr<const graphics::Surface> picture, graphics::Point at)
{
    const Rect touched = m_store && !hasSeparateImage() ? m_store->drawPicture(std::move(picture), at)
                                                        : drawingSurface().copyFrom(*picture, picture->rect(), at);
    drawingChanged(touched);
    return touched;
}

std::function<graphics::Surface()> FormCompositor::keepImage() const
{
    if (m_store && !hasSeparateImage())
        if (auto kept = m_store->keepCopy())
            return kept;
    return Runtime::current().windowSystem().keepCopy(image());
}

// Unlike fill, mask and drawPicture, this does not note the area as drawn; the caller reports it
// through drawingChanged().
bool FormCompositor::captureScreen(Rect area, graphics::Point at)
{
    if (m_store && !hasSeparateImage())
        return m_store->captureScreen(area, at);
    return Runtime::current().windowSystem().captureScreen(drawingSurface(), area, at);
}

void FormCompositor::exposed(Rect area)
{
    // With AutoRedraw on, the store still holds the exposed pixels and they are just presented
    // again; without it the whole window is repainted, whatever the area.
    if (m_autoRedraw)
        m_contentChanged = m_contentChanged.united(area);
    else
        m_needsPaint = true;
}

bool FormCompositor::hasVisibleControls() const
{
    const auto& controls = m_form.controls();
    return std::any_of(controls.begin(), controls.end(), [](const Control* c) { return c->Visible(); });
}

bool FormCompositor::update()
{
    const Rect whole { 0, 0, m_size.width, m_size.height };
    if (m_needsPaint) {
        // Cleared before Form_Paint runs, so that a repaint requested from inside the handler
        // stays pending for the next pass.
        m_needsPaint = false;
        if (!m_autoRedraw || hasSeparateImage()) {
            graphics::Surface& shown = content();
            shown.fill(backColor());
            const graphics::Picture& picture = m_form.Picture();
            if (!picture.isEmpty())
                shown.copyFrom(picture.pixels(), picture.pixels().rect(), { 0, 0 });
            // Marking everything as changed also tells drawControls() that the background is
            // fresh.
            m_contentChanged = shown.rect();
        } else {
            // Paint draws into the persistent image, which shows its changes by itself.
            m_contentChanged = {};
        }
        m_controlsChanged = true;
        m_form.Form_Paint();
    }
    if (m_autoRedraw && (m_controlsChanged || !m_imageChanged.isEmpty())) {
        if (hasVisibleControls()) {
            // Controls go over the store, so the image moves apart from it; when they changed,
            // the store starts again from the image.
            if (!hasSeparateImage()) {
                // The store has no controls drawn over the image yet, so this copy is taken before
                // drawControls() touches the shared pixels.
                m_image = content();
                m_imageChanged = whole;
            } else {
                // A control that moved or was hidden left its pixels in the store; only a full
                // copy of the image wipes them out.
                if (m_controlsChanged)
                    m_imageChanged = whole;
                content().copyFrom(m_image, m_imageChanged, { m_imageChanged.x, m_imageChanged.y });
            }
            // The copy may have overwritten controls inside the changed area, so they are drawn
            // again even if none of them changed.
            m_controlsChanged = true;
        } else {
            if (hasSeparateImage()) {
                // The last control went: the store holds the image itself again.
                content().copyFrom(m_image, m_image.rect(), { 0, 0 });
                m_image = {};
                m_imageChanged = whole;
            }
            m_controlsChanged = false;
        }
        m_contentChanged = m_contentChanged.united(m_imageChanged);
        m_imageChanged = {};
    }
    if (m_controlsChanged) {
        // Reset before the call, because drawControls() may run update() again, which sets and
        // clears the flag itself.
        m_controlsChanged = false;
        drawControls();
    }
    return !m_contentChanged.isEmpty();
}

void FormCompositor::drawControls()
{
    std::vector<Control*> visible;
    for (Control* control : m_form.controls())
        if (control->Visible())
            visible.push_back(control);
    if (visible.empty())
        return;
    graphics::Surface& shown = content();
    // If only a 40 by 20 area of a 320 by 200 window changed, the test holds and a full repaint
    // follows. That nested update() sets m_contentChanged to the whole surface, so its own
    // drawControls() passes the test and draws.
    if (!m_autoRedraw && m_contentChanged != shown.rect()) {
        // Without a persistent image the pixels under a control are gone; draw everything again.
        m_needsPaint = true;
        update();
        return;
    }
    for (Control* control : visible) {
        control->draw(shown, m_form.scale());
        m_contentChanged = m_contentChanged.united(control->pixelBounds());
    }
}

bool FormCompositor::present()
{
    if (m_contentChanged.isEmpty())
        return false;
    // A control may reach past the window's edge: one at x 300 and 40 wide in a 320 wide window is
    // cut at 320. Without a store there is nothing to flush, and the change is dropped.
    const Rect dirty = m_store ? m_contentChanged.intersected(m_store->rect()) : Rect {};
    m_contentChanged = {};
    if (dirty.isEmpty())
        return false;
    m_store->flush(std::span(&dirty, 1));
    return true;
}

} // namespace ondessa::forms
