#pragma once
// What a form's window shows, put together and put on the screen.
//
// The window's pixels are its backing store, made by the window system once the window exists
// (plain memory stands in before that) and made anew when the window changes size. With
// AutoRedraw off, drawing lands in the store and Paint is raised whenever the window must be
// drawn again. With AutoRedraw on, drawing goes to the persistent image: while no control is
// visible the image IS the store's pixels, so no second window-sized buffer exists; while
// controls are visible the image is kept apart and its changed parts are copied into the store
// with the controls drawn over them, so the image never holds a control.

#include "platform/backend/WindowBackingStore.h"
#include "platform/backend/Events.h"
#include "platform/graphics/Surface.h"

#include <functional>
#include <memory>

namespace ondessa::forms {

class Form;

class FormCompositor {
public:
    FormCompositor(Form& form, bool autoRedraw);
    ~FormCompositor();
    FormCompositor(const FormCompositor&) = delete;
    FormCompositor& operator=(const FormCompositor&) = delete;

    // The client area's new size: what was drawn stays where it fits, the rest is BackColor.
    void resize(graphics::Size size);
    graphics::Size size() const { return m_size; }
    // The form's window exists: from now on its backing store holds the window's pixels.
    void attach(platform::WindowHandle window);
    // Before the window goes: the store goes first, and with it what was drawn.
    void detach();
    // The window has just been shown: all of it is drawn and presented again.
    void shown();

    bool autoRedraw() const { return m_autoRedraw; }
    void setAutoRedraw(bool on);

    // Where drawing lands: the persistent image with AutoRedraw, else the window's pixels.
    graphics::Surface& drawingSurface();
    // The persistent image (AutoRedraw) or the window's pixels, as they are now.
    const graphics::Surface& image() const;
    void drawingChanged(graphics::Rect area);
    // `area` of the drawing surface filled with `pen`, or each pixel ANDed with it; both return
    // the area changed and note it as drawn. Pixels the store holds in the display server are
    // masked there.
    graphics::Rect fill(graphics::Rect area, graphics::Pixel pen);
    graphics::Rect mask(graphics::Rect area, graphics::Pixel pen);
    // All of `picture` drawn opaque with its top-left at `at`; returns the area changed and notes
    // it as drawn. Drawn into the store, its window may show the picture from the display
    // server's copy of it, and pixels held there stay there.
    graphics::Rect drawPicture(std::shared_ptr<const graphics::Surface> picture, graphics::Point at);
    // A copy of the persistent image (or the window's pixels) as it is now, kept outside this
    // process where the store or the window system can; nothing where neither can.
    std::function<graphics::Surface()> keepImage() const;
    // Copies `area` of the screen into the drawing surface at `at`, straight into the backing
    // store where the drawing surface is its pixels; false where the screen cannot be read.
    bool captureScreen(graphics::Rect area, graphics::Point at);

    void exposed(graphics::Rect area);
    void controlsChanged() { m_controlsChanged = true; }

    bool hasPendingUpdate() const
    {
        return m_needsPaint || m_controlsChanged || !m_imageChanged.isEmpty() || !m_contentChanged.isEmpty();
    }
    // Raises pending Paint events and draws the controls; true when the window's pixels changed
    // since last presented.
    bool update();
    // Flushes the changed part of the store; true when something was presented.
    bool present();
    // What the window shows.
    const graphics::Surface& windowContent() const { return content(); }

private:
    graphics::Pixel backColor() const;
    // The window's pixels: the store's, or plain memory until the window exists.
    graphics::Surface& content();
    const graphics::Surface& content() const;
    bool hasSeparateImage() const { return m_autoRedraw && !m_image.isEmpty(); }
    bool hasVisibleControls() const;
    void drawControls();

    Form& m_form;
    graphics::Size m_size;
    platform::WindowHandle m_window = platform::kNoWindow;
    std::unique_ptr<platform::WindowBackingStore> m_store;
    // Before the window exists; made when first needed.
    mutable graphics::Surface m_unattached;
    // The persistent image while controls are drawn over the store; empty otherwise.
    graphics::Surface m_image;
    bool m_autoRedraw;
    graphics::Rect m_imageChanged; // persistent image not yet copied to the store
    graphics::Rect m_contentChanged; // store not yet presented
    bool m_needsPaint = false;
    bool m_controlsChanged = false;
};

} // namespace ondessa::forms
