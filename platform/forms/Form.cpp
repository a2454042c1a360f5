/*
 * Runs a form's life from loading through showing and hiding to unloading, and passes its input
 * and drawing on. Drawing calls convert twips to pixels and go to the compositor, which holds the
 * image and presents it to the window. Events come in through dispatch and reach a control first
 * where one applies, then the form's own handlers. The window is made late, by Show or hdc, and a
 * borderless maximized form also gets covers for the other monitors. m_loaded, m_visible and
 * m_window together say how far the form has come, and handlers may change them during a call.
 */
#include "platform/forms/Form.h"

#include "platform/forms/PictureLoader.h"
#include "platform/forms/Runtime.h"

#include <algorithm>

namespace ondessa::forms {

using graphics::Rect;
using graphics::Size;

// The persistent image (or, without AutoRedraw, the window's pixels) as a device context, so
// that copies made through handles land in the right pixels and get presented; the screen is
// captured straight into the window's backing store.
class Form::ImageContext final : public DeviceContext {
public:
    explicit ImageContext(Form& form) : m_form(form) { }
    graphics::Surface& surface() override { return m_form.m_compositor.drawingSurface(); }
    Rect bounds() override { return { 0, 0, m_form.m_compositor.size().width, m_form.m_compositor.size().height }; }
    void changed(Rect area) override { m_form.m_compositor.drawingChanged(area); }
    bool captureScreen(Rect area, graphics::Point at) override { return m_form.screenCaptured(area, at); }

private:
    Form& m_form;
};

// The parameter has been moved from by the time the other members are set, so they read
// m_definition, which has to be declared before them.
Form::Form(FormDefinition definition)
    : m_definition(std::move(definition))
    , m_foreColor(m_definition.foreColor)
    , m_compositor(*this, m_definition.autoRedraw)
{
}

Form::~Form()
{
    // Unload needs the current runtime, so a form that outlives it skips the call.
    if (m_loaded && Runtime::exists())
        Unload();
}

void Form::Load()
{
    if (m_loaded)
        return;
    Runtime& runtime = Runtime::current();
    m_scale = runtime.scale();
    // Set before anyone is told, so a nested Load returns at once, and so the Unload in the catch
    // block below does its work instead of returning early.
    m_loaded = true;
    runtime.formLoaded(*this);
    try {
        if (!m_definition.icon.empty())
            m_icon = loadPicture(m_definition.icon, m_scale, "Icon");
        for (Control* control : m_controls)
            control->load(m_scale);
    } catch (...) {
        // Takes the form back out of the runtime. Every control hears unloaded(), even one whose
        // load was never reached.
        Unload();
        throw;
    }
    // The size is set before Form_Load, so drawing done there has its pixels: a client width of
    // 4800 twips at 15 twips a pixel gives 320.
    m_compositor.resize({ m_scale.toPixelsX(m_definition.client.width), m_scale.toPixelsY(m_definition.client.height) });
    Form_Load();
}

void Form::Show(ShowMode mode)
{
    Load();
    if (!m_visible) {
        // hdc may have made the window already, for example when called from Form_Load.
        if (m_window == platform::kNoWindow)
            createWindow();
        m_visible = true;
        Runtime::current().windowSystem().showWindow(m_window);
        if (MonitorCovers* covers = desktopCovers())
            covers->show();
        if (!m_focus) {
            // The lowest tab index gets the first focus; on a tie the control added first keeps
            // it. The focus is set directly, so focusChanged is not called here.
            Control* first = nullptr;
            for (Control* c : m_controls)
                if (c->canTakeFocus() && c->Visible() && (!first || c->TabIndex() < first->TabIndex()))
                    first = c;
            m_focus = first;
        }
        m_compositor.shown();
    }
    if (mode == ShowMode::Modal) {
        Runtime& runtime = Runtime::current();
        // Hiding or unloading the form ends the modal loop. Both are tested again after doEvents,
        // because a handler may have closed the form, and waiting then would hold the caller until
        // some unrelated event came.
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
    // The window and the loaded state stay, so a later Show brings the same window back without
    // running Form_Load again.
    m_visible = false;
    Runtime::current().windowSystem().hideWindow(m_window);
    if (m_covers)
        m_covers->hide();
}

void Form::Unload()
{
    if (!m_loaded)
        return;
    Runtime& runtime = Runtime::current();
    m_covers.reset();
    if (m_window != platform::kNoWindow) {
        m_compositor.detach(); // the backing store goes before its window
        runtime.windowSystem().destroyWindow(m_window);
    }
    // The state is cleared before the runtime and the controls are told, so an Unload called from
    // one of them returns at once.
    m_window = platform::kNoWindow;
    m_visible = false;
    m_loaded = false;
    // Ends the life of the handle hdc gave out: DeviceContext::fromHandle no longer finds it in
    // its set.
    m_context.reset();
    runtime.formUnloaded(*this);
    for (Control* control : m_controls)
        control->unloaded();
}

void Form::setWindowState(WindowState state)
{
    m_windowState = state;
    if (!coversDesktop())
        m_covers.reset();
    if (!m_loaded)
        return;
    // Resized before the window is, because windowBounds takes the size of a form that is not
    // maximized from the compositor.
    m_compositor.resize(state == WindowState::Maximized ? Runtime::current().screenPixels()
                                                   : Size { m_scale.toPixelsX(m_definition.client.width), m_scale.toPixelsY(m_definition.client.height) });
    if (m_window != platform::kNoWindow)
        Runtime::current().windowSystem().setWindowBounds(m_window, windowBounds());
}

void Form::displayChanged()
{
    if (!m_loaded || m_windowState != WindowState::Maximized)
        return;
    Runtime& runtime = Runtime::current();
    m_scale = runtime.scale();
    // Without covers there is no desktop picture to carry over, so setting the state again is
    // enough to refit the form.
    if (!m_covers) {
        setWindowState(WindowState::Maximized);
        return;
    }
    // The form shows the desktop through its glass: so does every new part of it and of the
    // covers, and what our windows showed stays where it lies on the screen.
    const graphics::Point moved = m_covers->originMoved();
    std::vector<MonitorCovers::ShownPart> shown;
    if (m_covers->showsDesktop()) {
        shown = m_covers->shownParts(moved);
        const Size before = m_compositor.size();
        // The image is copied before the resize below changes it. If the origin moved by (1920,
        // 0), the old picture now belongs at x = -1920.
        shown.push_back({ { -moved.x, -moved.y, before.width, before.height }, std::make_shared<const graphics::Surface>(m_compositor.image()) });
    }
    const Size screen = runtime.screenPixels();
    m_compositor.resize(screen);
    if (m_covers->showsDesktop())
        m_covers->fillWithDesktop(m_compositor, { 0, 0, screen.width, screen.height }, shown); // before the window covers it
    if (m_window != platform::kNoWindow)
        runtime.windowSystem().setWindowBounds(m_window, windowBounds());
    m_covers->followMonitors(moved, shown);
}

bool Form::coversDesktop() const
{
    return m_loaded && m_windowState == WindowState::Maximized && m_definition.borderStyle == BorderStyle::None;
}

MonitorCovers* Form::desktopCovers()
{
    // Made on first need and kept until the state changes or the form unloads; the result is null
    // for a form that does not cover the desktop.
    if (!m_covers && coversDesktop())
        m_covers = std::make_unique<MonitorCovers>(Runtime::current().windowSystem());
    return m_covers.get();
}

bool Form::screenCaptured(Rect area, graphics::Point at)
{
    const bool captured = m_compositor.captureScreen(area, at);
    // The other monitors are read at the same moment, while nothing of ours covers them.
    if (MonitorCovers* covers = desktopCovers())
        covers->captureDesktop();
    // Speaks for the form's own area only; how the covers fared is not reported.
    return captured;
}

std::optional<platform::Event> Form::coverEventForForm(const platform::Event& event)
{
    if (!m_covers)
        return std::nullopt;
    return m_covers->forForm(event, m_window, windowBounds());
}

void Form::setAutoRedraw(bool on)
{
    m_compositor.setAutoRedraw(on);
}

float Form::Width() const
{
    return m_scale.toTwipsX(m_compositor.size().width);
}

float Form::Height() const
{
    return m_scale.toTwipsY(m_compositor.size().height);
}

const void* Form::hdc()
{
    // The context belongs to the window, as on Windows: with the window comes its backing
    // store, which a copy from the screen then fills directly.
    if (m_loaded && m_window == platform::kNoWindow)
        createWindow();
    // One context serves all calls until Unload, so the handle stays the same. A form not yet
    // loaded gets a context but no window.
    if (!m_context)
        m_context = std::make_unique<ImageContext>(*this);
    return m_context.get();
}

graphics::Picture Form::Image() const
{
    // A screen-sized copy is fresh memory on the way to the first frame, and the saver's is never
    // read again: kept by the window system where it can, it costs this process nothing.
    if (auto kept = m_compositor.keepImage())
        return graphics::Picture(m_compositor.size(), m_scale.twipsPerPixelX, m_scale.twipsPerPixelY, std::move(kept));
    return graphics::Picture(m_compositor.image(), m_scale.twipsPerPixelX, m_scale.twipsPerPixelY);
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
    const Rect touched = m_drawMode == DrawMode::MaskPen ? m_compositor.mask(box, pen) : m_compositor.fill(box, pen);
    // Glass over the whole form is glass over every monitor.
    const graphics::Size size = m_compositor.size();
    if (m_covers && m_drawMode == DrawMode::MaskPen && touched == Rect { 0, 0, size.width, size.height })
        m_covers->mask(pen);
}

// A missing width or height falls back to the picture's own, each by itself, so giving just one
// stretches the picture.
void Form::PaintPicture(const graphics::Picture& picture, float x, float y, std::optional<float> width, std::optional<float> height)
{
    if (picture.isEmpty())
        throw RuntimeError::invalidArgument();
    // The size comes from the width and height alone, so a picture painted at the same size
    // keeps the same pixel size wherever it stands.
    const Size size { m_scale.toPixelsX(width.value_or(picture.widthTwips())), m_scale.toPixelsY(height.value_or(picture.heightTwips())) };
    m_compositor.drawPicture(picture.sharedScaledTo(size), { m_scale.toPixelsX(x), m_scale.toPixelsY(y) });
}

Rect Form::windowBounds() const
{
    const Size screen = Runtime::current().screenPixels();
    if (m_windowState == WindowState::Maximized)
        return { 0, 0, screen.width, screen.height };
    Rect bounds { m_scale.toPixelsX(m_definition.client.left), m_scale.toPixelsY(m_definition.client.top), m_compositor.size().width, m_compositor.size().height };
    if (m_definition.startUpPosition == StartUpPosition::CenterScreen) {
        // A 640 by 480 form on a 1920 by 1080 screen lands at (640, 300).
        bounds.x = (screen.width - bounds.width) / 2;
        bounds.y = (screen.height - bounds.height) / 2;
    }
    return bounds;
}

void Form::createWindow()
{
    platform::WindowDescription description;
    // The kind is settled here from the current state; setWindowState later changes only the
    // bounds of an existing window.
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
    m_window = Runtime::current().windowSystem().createWindow(description);
    m_compositor.attach(m_window);
}

bool Form::updateWindowContent()
{
    return m_visible && m_compositor.update();
}

bool Form::present()
{
    if (!m_visible)
        return false;
    // Kept in a variable and combined last, so that both presents run whatever the other returns.
    const bool coversPresented = m_covers && m_covers->present();
    return m_compositor.present() || coversPresented;
}

void Form::addControl(Control& control)
{
    // Called from the Control constructor, when the derived part does not exist yet: store the
    // pointer, but call no virtual method on it.
    m_controls.push_back(&control);
}

void Form::removeControl(Control& control)
{
    std::erase(m_controls, &control);
    // Called from the Control destructor, so a focus or capture left pointing at the control would
    // dangle.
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
    // Switched before the two calls, so both controls already see the new focus.
    m_focus = control;
    if (previous)
        previous->focusChanged();
    if (control)
        control->focusChanged();
    m_compositor.controlsChanged();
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
        m_compositor.exposed(expose->area);
    }
}

void Form::dispatchMouseButton(const platform::MouseButtonEvent& event)
{
    // A control that took a press also gets the release, wherever the pointer is by then;
    // CommandButton relies on this.
    Control* target = m_mouseCapture;
    if (!target) {
        // Searched backwards, so where controls overlap the one added last wins. Controls that
        // cannot take the focus are passed over, and a click on them goes to the form.
        for (auto it = m_controls.rbegin(); it != m_controls.rend(); ++it) {
            Control* control = *it;
            if (control->Visible() && control->canTakeFocus() && control->pixelBounds().contains(event.position)) {
                target = control;
                break;
            }
        }
    }
    if (target) {
        // Updated before the call, because the control's click handler may unload the form or
        // remove controls; nothing here touches the target afterwards.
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
        // If no control holds the focus even now, Tab goes on to Form_KeyDown like other keys.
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
    // A stable sort keeps controls with equal tab indexes in the order they were added.
    std::stable_sort(order.begin(), order.end(), [](Control* a, Control* b) { return a->TabIndex() < b->TabIndex(); });
    auto current = std::find(order.begin(), order.end(), m_focus);
    // With no current control, forward starts at -1 and reaches 0, while backward starts at 0 and
    // reaches -1. The wrap below turns -1 into 2 among three controls, the last one, and 3 into 0.
    // Adding count is needed because % keeps the sign of a negative number.
    std::ptrdiff_t position = current == order.end() ? (direction > 0 ? -1 : 0) : current - order.begin();
    const auto count = std::ptrdiff_t(order.size());
    position = ((position + direction) % count + count) % count;
    setFocus(order[std::size_t(position)]);
}

} // namespace ondessa::forms
