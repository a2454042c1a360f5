#include "platform/forms/Form.h"

#include "platform/forms/PictureLoader.h"
#include "platform/forms/Runtime.h"

#include <algorithm>

namespace ondessa::forms {

using graphics::Rect;
using graphics::Size;

// The persistent image (or, without AutoRedraw, the window content) as a device context, so
// that copies made through handles land in the right pixels and get presented.
class Form::ImageContext final : public DeviceContext {
public:
    explicit ImageContext(Form& form) : m_form(form) { }
    graphics::Surface& surface() override { return m_form.drawingSurface(); }
    void changed(Rect area) override { m_form.drawingChanged(area); }

private:
    Form& m_form;
};

Form::Form(FormDefinition definition)
    : m_definition(std::move(definition))
    , m_autoRedraw(m_definition.autoRedraw)
    , m_foreColor(m_definition.foreColor)
{
}

Form::~Form()
{
    if (m_loaded && Runtime::exists())
        Unload();
}

void Form::Load()
{
    if (m_loaded)
        return;
    Runtime& runtime = Runtime::current();
    m_scale = runtime.scale();
    m_loaded = true;
    runtime.formLoaded(*this);
    try {
        if (!m_definition.icon.empty())
            m_icon = loadPicture(m_definition.icon, m_scale, "Icon");
        for (Control* control : m_controls)
            control->load(m_scale);
    } catch (...) {
        Unload();
        throw;
    }
    resizeSurfaces({ m_scale.toPixelsX(m_definition.client.width), m_scale.toPixelsY(m_definition.client.height) });
    Form_Load();
}

void Form::Show(ShowMode mode)
{
    Load();
    if (!m_visible) {
        if (m_window == platform::kNoWindow)
            createWindow();
        m_visible = true;
        Runtime::current().backend().showWindow(m_window);
        if (!m_focus) {
            Control* first = nullptr;
            for (Control* c : m_controls)
                if (c->canTakeFocus() && c->Visible() && (!first || c->TabIndex() < first->TabIndex()))
                    first = c;
            m_focus = first;
        }
        m_needsPaint = !m_autoRedraw;
        m_controlsChanged = true;
        m_contentChanged = Rect { 0, 0, m_size.width, m_size.height };
    }
    if (mode == ShowMode::Modal) {
        Runtime& runtime = Runtime::current();
        while (m_visible && m_loaded) {
            runtime.doEvents();
            if (m_visible && m_loaded)
                runtime.waitForEvents();
        }
    }
}

void Form::Hide()
{
    if (!m_visible)
        return;
    m_visible = false;
    Runtime::current().backend().hideWindow(m_window);
}

void Form::Unload()
{
    if (!m_loaded)
        return;
    Runtime& runtime = Runtime::current();
    if (m_window != platform::kNoWindow)
        runtime.backend().destroyWindow(m_window);
    m_window = platform::kNoWindow;
    m_visible = false;
    m_loaded = false;
    m_context.reset();
    runtime.formUnloaded(*this);
}

void Form::setWindowState(WindowState state)
{
    m_windowState = state;
    if (!m_loaded)
        return;
    resizeSurfaces(state == WindowState::Maximized ? Runtime::current().screenPixels()
                                                   : Size { m_scale.toPixelsX(m_definition.client.width), m_scale.toPixelsY(m_definition.client.height) });
    if (m_window != platform::kNoWindow)
        Runtime::current().backend().setWindowBounds(m_window, windowBounds());
}

void Form::displayChanged()
{
    if (!m_loaded || m_windowState != WindowState::Maximized)
        return;
    m_scale = Runtime::current().scale();
    setWindowState(WindowState::Maximized);
}

void Form::setAutoRedraw(bool on)
{
    if (on == m_autoRedraw)
        return;
    m_autoRedraw = on;
    if (on) {
        // The persistent image starts as what the window shows. The window content is kept
        // only while visible controls must be drawn over the image.
        m_image = std::move(m_content);
        m_content = {};
    } else {
        m_content = m_content.isEmpty() ? std::move(m_image) : m_content;
        m_image = {};
    }
}

float Form::Width() const
{
    return m_scale.toTwipsX(m_size.width);
}

float Form::Height() const
{
    return m_scale.toTwipsY(m_size.height);
}

const void* Form::hdc()
{
    if (!m_context)
        m_context = std::make_unique<ImageContext>(*this);
    return m_context.get();
}

graphics::Picture Form::Image() const
{
    return graphics::Picture(m_autoRedraw ? m_image : m_content, m_scale.twipsPerPixelX, m_scale.twipsPerPixelY);
}

void Form::setPicture(graphics::Picture picture)
{
    m_picture = std::move(picture);
}

void Form::Line(float x1, float y1, float x2, float y2, LineShape, std::optional<VbColor> colour)
{
    // A filled box includes both corner pixels.
    const int left = m_scale.toPixelsX(std::min(x1, x2));
    const int top = m_scale.toPixelsY(std::min(y1, y2));
    const int right = m_scale.toPixelsX(std::max(x1, x2));
    const int bottom = m_scale.toPixelsY(std::max(y1, y2));
    const Rect box { left, top, right - left + 1, bottom - top + 1 };
    const graphics::Pixel pen = graphics::pixelFromOleColor(colour.value_or(m_foreColor));
    graphics::Surface& target = drawingSurface();
    const Rect touched = m_drawMode == DrawMode::MaskPen ? target.maskRect(box, pen) : target.fillRect(box, pen);
    drawingChanged(touched);
}

void Form::PaintPicture(const graphics::Picture& picture, float x, float y, std::optional<float> width, std::optional<float> height)
{
    if (picture.isEmpty())
        throw RuntimeError::invalidArgument();
    // The size comes from the width and height alone, so a picture painted at the same size
    // keeps the same pixel size wherever it stands.
    const Size size { m_scale.toPixelsX(width.value_or(picture.widthTwips())), m_scale.toPixelsY(height.value_or(picture.heightTwips())) };
    const graphics::Surface& pixels = picture.scaledTo(size);
    graphics::Surface& target = drawingSurface();
    const Rect touched = target.copyFrom(pixels, pixels.rect(), { m_scale.toPixelsX(x), m_scale.toPixelsY(y) });
    drawingChanged(touched);
}

void Form::drawingChanged(Rect area)
{
    if (area.isEmpty())
        return;
    if (m_autoRedraw)
        m_imageChanged = m_imageChanged.united(area);
    else
        m_contentChanged = m_contentChanged.united(area);
}

void Form::resizeSurfaces(Size size)
{
    // From the backend, so the window's pixels can reach the screen without another copy.
    auto resized = [&](const graphics::Surface& old) {
        graphics::Surface fresh = Runtime::current().backend().allocateSurface(size, graphics::pixelFromOleColor(m_definition.backColor));
        fresh.copyFrom(old, old.rect(), { 0, 0 });
        return fresh;
    };
    m_size = size;
    if (m_autoRedraw)
        m_image = resized(m_image);
    else
        m_content = resized(m_content);
    m_contentChanged = { 0, 0, size.width, size.height };
    m_needsPaint = !m_autoRedraw;
}

Rect Form::windowBounds() const
{
    const Size screen = Runtime::current().screenPixels();
    if (m_windowState == WindowState::Maximized)
        return { 0, 0, screen.width, screen.height };
    Rect bounds { m_scale.toPixelsX(m_definition.client.left), m_scale.toPixelsY(m_definition.client.top), m_size.width, m_size.height };
    if (m_definition.startUpPosition == StartUpPosition::CenterScreen) {
        bounds.x = (screen.width - bounds.width) / 2;
        bounds.y = (screen.height - bounds.height) / 2;
    }
    return bounds;
}

void Form::createWindow()
{
    platform::WindowDescription description;
    const bool borderless = m_definition.borderStyle == BorderStyle::None;
    if (borderless && m_windowState == WindowState::Maximized)
        description.kind = platform::WindowKind::FullScreen;
    else if (borderless)
        description.kind = platform::WindowKind::Dialog;
    else
        description.kind = platform::WindowKind::MessageDialog;
    description.bounds = windowBounds();
    description.title = m_definition.caption;
    description.showInTaskbar = m_definition.showInTaskbar;
    if (!m_icon.isEmpty())
        description.icon = &m_icon.pixels();
    m_window = Runtime::current().backend().createWindow(description);
}

bool Form::hasVisibleControls() const
{
    return std::any_of(m_controls.begin(), m_controls.end(), [](const Control* c) { return c->Visible(); });
}

const graphics::Surface& Form::shownSurface() const
{
    return m_autoRedraw && m_content.isEmpty() ? m_image : m_content;
}

bool Form::updateWindowContent()
{
    if (!m_visible)
        return false;
    if (m_needsPaint) {
        m_needsPaint = false;
        m_content.fill(graphics::pixelFromOleColor(m_definition.backColor));
        if (!m_picture.isEmpty())
            m_content.copyFrom(m_picture.pixels(), m_picture.pixels().rect(), { 0, 0 });
        m_contentChanged = m_content.rect();
        m_controlsChanged = true;
        Form_Paint();
    }
    if (m_autoRedraw && (m_controlsChanged || !m_imageChanged.isEmpty())) {
        const Rect whole { 0, 0, m_size.width, m_size.height };
        if (hasVisibleControls()) {
            // Controls go over a copy, so the persistent image never holds them; when they
            // changed, the copy starts again from the image.
            if (m_content.size() != m_size) {
                m_content = m_image;
                m_imageChanged = whole;
            } else {
                if (m_controlsChanged)
                    m_imageChanged = whole;
                m_content.copyFrom(m_image, m_imageChanged, { m_imageChanged.x, m_imageChanged.y });
            }
            m_controlsChanged = true;
        } else {
            if (!m_content.isEmpty())
                m_imageChanged = whole; // the last control went: the image itself shows again
            m_content = {};
            m_controlsChanged = false;
        }
        m_contentChanged = m_contentChanged.united(m_imageChanged);
        m_imageChanged = {};
    }
    if (m_controlsChanged) {
        m_controlsChanged = false;
        drawControls();
    }
    return !m_contentChanged.isEmpty();
}

void Form::drawControls()
{
    std::vector<Control*> visible;
    for (Control* control : m_controls)
        if (control->Visible())
            visible.push_back(control);
    if (visible.empty())
        return;
    if (!m_autoRedraw && m_contentChanged != m_content.rect()) {
        // Without a persistent image the pixels under a control are gone; draw everything again.
        m_needsPaint = true;
        updateWindowContent();
        return;
    }
    for (Control* control : visible) {
        control->draw(m_content, m_scale);
        m_contentChanged = m_contentChanged.united(control->pixelBounds());
    }
}

bool Form::present()
{
    if (!m_visible || m_contentChanged.isEmpty())
        return false;
    const graphics::Surface& shown = shownSurface();
    const Rect dirty = m_contentChanged.intersected(shown.rect());
    m_contentChanged = {};
    if (dirty.isEmpty())
        return false;
    Runtime::current().backend().present(m_window, shown, std::span(&dirty, 1));
    return true;
}

void Form::addControl(Control& control)
{
    m_controls.push_back(&control);
}

void Form::removeControl(Control& control)
{
    std::erase(m_controls, &control);
    if (m_focus == &control)
        m_focus = nullptr;
    if (m_mouseCapture == &control)
        m_mouseCapture = nullptr;
}

void Form::setFocus(Control* control)
{
    if (control == m_focus)
        return;
    Control* previous = m_focus;
    m_focus = control;
    if (previous)
        previous->focusChanged();
    if (control)
        control->focusChanged();
    m_controlsChanged = true;
}

void Form::dispatch(const platform::Event& event)
{
    if (const auto* move = std::get_if<platform::MouseMoveEvent>(&event)) {
        Form_MouseMove(std::int16_t(move->buttons), std::int16_t(move->shift),
            m_scale.toTwipsX(move->position.x), m_scale.toTwipsY(move->position.y));
    } else if (const auto* button = std::get_if<platform::MouseButtonEvent>(&event)) {
        dispatchMouseButton(*button);
    } else if (const auto* key = std::get_if<platform::KeyEvent>(&event)) {
        dispatchKey(*key);
    } else if (std::holds_alternative<platform::CloseRequestEvent>(event)) {
        closeRequested();
    } else if (const auto* expose = std::get_if<platform::ExposeEvent>(&event)) {
        if (m_autoRedraw)
            m_contentChanged = m_contentChanged.united(expose->area);
        else
            m_needsPaint = true;
    }
}

void Form::dispatchMouseButton(const platform::MouseButtonEvent& event)
{
    Control* target = m_mouseCapture;
    if (!target) {
        for (auto it = m_controls.rbegin(); it != m_controls.rend(); ++it) {
            Control* control = *it;
            if (control->Visible() && control->canTakeFocus() && control->pixelBounds().contains(event.position)) {
                target = control;
                break;
            }
        }
    }
    if (target) {
        m_mouseCapture = event.pressed ? target : nullptr;
        target->mouseButton(event);
        return;
    }
    const float x = m_scale.toTwipsX(event.position.x);
    const float y = m_scale.toTwipsY(event.position.y);
    if (event.pressed)
        Form_MouseDown(std::int16_t(event.button), std::int16_t(event.shift), x, y);
    else
        Form_MouseUp(std::int16_t(event.button), std::int16_t(event.shift), x, y);
}

void Form::dispatchKey(const platform::KeyEvent& event)
{
    if (event.pressed && event.keyCode == platform::kKeyTab) {
        moveFocus((event.shift & platform::kShiftMask) ? -1 : 1);
        if (m_focus)
            return;
    }
    if (m_focus && m_focus->key(event))
        return;
    if (event.pressed) {
        std::int16_t keyCode = std::int16_t(event.keyCode);
        Form_KeyDown(keyCode, std::int16_t(event.shift));
    }
}

void Form::moveFocus(int direction)
{
    std::vector<Control*> order;
    for (Control* control : m_controls)
        if (control->canTakeFocus() && control->Visible())
            order.push_back(control);
    if (order.empty())
        return;
    std::stable_sort(order.begin(), order.end(), [](Control* a, Control* b) { return a->TabIndex() < b->TabIndex(); });
    auto current = std::find(order.begin(), order.end(), m_focus);
    std::ptrdiff_t position = current == order.end() ? (direction > 0 ? -1 : 0) : current - order.begin();
    const auto count = std::ptrdiff_t(order.size());
    position = ((position + direction) % count + count) % count;
    setFocus(order[std::size_t(position)]);
}

} // namespace ondessa::forms
