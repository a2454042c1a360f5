#pragma once
// Base of every control a window definition declares. A control belongs to one form, is placed
// in twips on the form's client area, and is drawn by the runtime over the form's own content.
// Controls that react to the mouse or keyboard override the input hooks.

#include "platform/backend/Events.h"
#include "platform/forms/Units.h"
#include "platform/graphics/Surface.h"

#include <string>

namespace ondessa::forms {

class Form;

struct Placement {
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 0;
};

class Control {
public:
    Control(Form& parent, std::string name, Placement placement, int index = -1);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    Form& parent() const { return m_parent; }
    const std::string& name() const { return m_name; }
    int index() const { return m_index; } // -1 outside a control array

    bool Visible() const { return m_visible; }
    void setVisible(bool visible);
    float Left() const { return m_placement.left; }
    float Top() const { return m_placement.top; }
    virtual float Width() const { return m_placement.width; }
    virtual float Height() const { return m_placement.height; }
    void setPlacement(Placement placement);
    int TabIndex() const { return m_tabIndex; }
    void setTabIndex(int tabIndex) { m_tabIndex = tabIndex; }

    // The control's rectangle on the form, in pixels.
    graphics::Rect pixelBounds() const;

    // Called when the form loads (decode pictures, measure text).
    virtual void load(const TwipScale&) { }
    // Called once the form has unloaded: nothing may go on running on its behalf.
    virtual void unloaded() { }
    // Draws the control over the form's content; only visible controls are drawn.
    virtual void draw(graphics::Surface&, const TwipScale&) { }
    virtual bool canTakeFocus() const { return false; }
    // Input that reached the control; true when the control used it.
    virtual bool mouseButton(const platform::MouseButtonEvent&) { return false; }
    virtual bool key(const platform::KeyEvent&) { return false; }
    virtual void focusChanged() { }

protected:
    // Asks the form to draw the control again at the next pass of the event loop.
    void invalidate();

private:
    Form& m_parent;
    std::string m_name;
    int m_index;
    Placement m_placement;
    bool m_visible = true;
    int m_tabIndex = 0;
};

} // namespace ondessa::forms
