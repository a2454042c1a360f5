#pragma once
// A window built from its window definition, as the program's windows derive from it.
//
// What its window shows (the persistent image, the window's backing store, Paint and the
// controls drawn on top) is put together by its FormCompositor.
//
// Event handlers are virtual members with empty defaults, named as the program names them.

#include "platform/backend/Events.h"
#include "platform/forms/Control.h"
#include "platform/forms/DeviceContext.h"
#include "platform/forms/FormCompositor.h"
#include "platform/forms/MonitorCovers.h"
#include "platform/forms/Units.h"
#include "platform/forms/VbTypes.h"
#include "platform/graphics/Picture.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ondessa::forms {

enum class BorderStyle { None = 0, FixedSingle = 1, Sizable = 2, FixedDialog = 3 };
enum class StartUpPosition { Manual = 0, CenterOwner = 1, CenterScreen = 2, WindowsDefault = 3 };
enum class WindowState { Normal = 0, Minimized = 1, Maximized = 2 };
enum class DrawMode { MaskPen = 9, CopyPen = 13 };
enum class LineShape { FilledBox };
enum class ShowMode { Modeless = 0, Modal = 1 };

// A form's stored properties; everything left out keeps the runtime's default.
struct FormDefinition {
    std::string caption;
    BorderStyle borderStyle = BorderStyle::Sizable;
    bool showInTaskbar = true;
    std::span<const std::uint8_t> icon; // a picture block, or empty
    Placement client; // twips
    StartUpPosition startUpPosition = StartUpPosition::Manual;
    VbColor backColor = 0x8000000F;
    VbColor foreColor = 0x80000012;
    VbColor fillColor = 0x00000000;
    bool autoRedraw = false;
};

class Form {
public:
    explicit Form(FormDefinition definition);
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    // Lifecycle
    void Load(); // builds the window and raises Load; nothing when already loaded
    void Show(ShowMode mode = ShowMode::Modeless);
    void Hide();
    void Unload();
    bool isLoaded() const { return m_loaded; }
    bool isVisible() const { return m_visible; }

    // Properties
    const std::string& Caption() const { return m_definition.caption; }
    WindowState windowState() const { return m_windowState; }
    void setWindowState(WindowState state);
    // The screen changed: a maximised window covers the new screen and measures in its twips.
    void displayChanged();
    bool AutoRedraw() const { return m_compositor.autoRedraw(); }
    void setAutoRedraw(bool on);
    DrawMode drawMode() const { return m_drawMode; }
    void setDrawMode(DrawMode mode) { m_drawMode = mode; }
    VbColor ForeColor() const { return m_foreColor; }
    void setForeColor(VbColor colour) { m_foreColor = colour; }
    VbColor BackColor() const { return m_definition.backColor; }
    float Width() const; // twips; a borderless form's client area
    float Height() const;
    platform::WindowHandle hWnd() const { return m_window; }
    const void* hdc(); // the drawing target's device context; a loaded form's window exists from then on
    graphics::Picture Image() const; // the persistent image as it is now
    const graphics::Picture& Picture() const { return m_picture; }
    void setPicture(graphics::Picture picture);
    const graphics::Picture& Icon() const { return m_icon; }

    // Drawing, in twips
    void Line(float x1, float y1, float x2, float y2, LineShape shape, std::optional<VbColor> colour = std::nullopt);
    void PaintPicture(const graphics::Picture& picture, float x, float y,
        std::optional<float> width = std::nullopt, std::optional<float> height = std::nullopt);

    // Events
    virtual void Form_Load() { }
    virtual void Form_Paint() { }
    virtual void Form_MouseDown(std::int16_t /*Button*/, std::int16_t /*Shift*/, float /*x*/, float /*y*/) { }
    virtual void Form_MouseUp(std::int16_t /*Button*/, std::int16_t /*Shift*/, float /*x*/, float /*y*/) { }
    virtual void Form_MouseMove(std::int16_t /*Button*/, std::int16_t /*Shift*/, float /*x*/, float /*y*/) { }
    virtual void Form_KeyDown(std::int16_t& /*KeyCode*/, std::int16_t /*Shift*/) { }
    // The window manager's close button or Alt+F4: the form unloads, as the runtime's forms do
    // by default; when no form is left loaded the program ends.
    virtual void closeRequested() { Unload(); }

    // Used by the runtime and the controls
    void addControl(Control& control);
    void removeControl(Control& control);
    const std::vector<Control*>& controls() const { return m_controls; }
    Control* focusedControl() const { return m_focus; }
    void setFocus(Control* control);
    void invalidateControls() { m_compositor.controlsChanged(); }
    void dispatch(const platform::Event& event);
    // Whether the next pass of the event loop has anything to paint or present for this form;
    // cheap, since it is asked on every pass.
    bool hasPendingUpdate() const
    {
        return m_visible && (m_compositor.hasPendingUpdate() || (m_covers && m_covers->hasPendingUpdate()));
    }
    // Raises pending Paint events; returns true when window content changed since last presented.
    bool updateWindowContent();
    // Puts changed window content on the screen; returns true when something was presented.
    bool present();
    // What the window shows.
    const graphics::Surface& windowContent() const { return m_compositor.windowContent(); }
    const TwipScale& scale() const { return m_scale; }
    // The covers of the other monitors while the form is maximised and borderless; else null.
    MonitorCovers* covers() const { return m_covers.get(); }
    // Input that reached one of the covers, as this form receives it; nothing for other windows.
    std::optional<platform::Event> coverEventForForm(const platform::Event& event);

private:
    class ImageContext;
    bool screenCaptured(graphics::Rect area, graphics::Point at);
    bool coversDesktop() const;
    MonitorCovers* desktopCovers();
    graphics::Rect windowBounds() const;
    void createWindow();
    void dispatchMouseButton(const platform::MouseButtonEvent& event);
    void dispatchKey(const platform::KeyEvent& event);
    void moveFocus(int direction);

    FormDefinition m_definition;
    TwipScale m_scale;
    bool m_loaded = false;
    bool m_visible = false;
    platform::WindowHandle m_window = platform::kNoWindow;
    WindowState m_windowState = WindowState::Normal;
    DrawMode m_drawMode = DrawMode::CopyPen;
    VbColor m_foreColor;
    graphics::Picture m_picture;
    graphics::Picture m_icon;

    FormCompositor m_compositor; // the client area's pixels, sized in pixels
    std::unique_ptr<ImageContext> m_context;

    std::unique_ptr<MonitorCovers> m_covers;

    std::vector<Control*> m_controls;
    Control* m_focus = nullptr;
    Control* m_mouseCapture = nullptr;
};

} // namespace ondessa::forms
