#pragma once
// The monitors beside the one a maximised full-screen form shows on. The program knows one
// screen, the primary monitor; every other monitor gets a cover window showing its part of the
// desktop through the same glass as the form: captured when the form's image is captured,
// masked with the colour the form's whole image is masked with, black where the screen cannot
// be read. Covers take no input of their own: what reaches one is the form's, in the form's
// coordinates. When the displays change, every new part of the desktop is shown the same way:
// what our windows showed is kept where it now lies, the rest is read and masked afresh.

#include "platform/backend/WindowSystem.h"

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace ondessa::forms {

class FormCompositor;

class MonitorCovers {
public:
    explicit MonitorCovers(platform::WindowSystem& windowSystem);
    ~MonitorCovers();
    MonitorCovers(const MonitorCovers&) = delete;
    MonitorCovers& operator=(const MonitorCovers&) = delete;

    // What the form or a cover showed before the displays changed, in the desktop pixels as
    // they are now: kept rather than read again, since the screen there shows our own windows.
    struct ShownPart {
        graphics::Rect area;
        std::shared_ptr<const graphics::Surface> pixels;
    };
    // How far desktop pixels moved since the monitors were last followed (another monitor became
    // primary): what lay at p lies at p - moved now.
    graphics::Point originMoved() const;
    // Whether the desktop was captured: the form and the covers show it through the glass.
    bool showsDesktop() const { return m_captured; }
    // What each cover shows, where it lies once the desktop moved by `moved`.
    std::vector<ShownPart> shownParts(graphics::Point moved);
    // Reads the monitors afresh, the desktop moved by `moved`: covers whose monitor stays keep
    // their pixels, new ones show what `shown` holds of them and the desktop elsewhere
    // (captured and masked like the others when the desktop was captured before, else black),
    // gone ones are dropped.
    void followMonitors(graphics::Point moved = {}, std::span<const ShownPart> shown = {});
    // `area` of the desktop, as the form's whole image shows it, into the form at its top-left:
    // what `shown` holds of it, the rest captured and masked. Call before the form's window
    // grows over a new part, which would hide the desktop there.
    void fillWithDesktop(FormCompositor& form, graphics::Rect area, std::span<const ShownPart> shown);
    // Each covered monitor as it is now; call before the form's own capture shows anything new.
    void captureDesktop();
    void mask(graphics::Pixel colour);
    void show();
    void hide();

    // Asked on every pass of the event loop: here, so that an idle pass costs no call.
    bool hasPendingUpdate() const
    {
        if (!m_shown)
            return false;
        for (const Cover& cover : m_covers)
            if (!cover.changed.isEmpty())
                return true;
        return false;
    }
    // Puts changed covers on the screen; returns true when something was presented.
    bool present();

    bool owns(platform::WindowHandle window) const;
    // Input that reached a cover as the form at `formBounds` (desktop pixels) receives it;
    // exposures and other events of covers are handled here and give nothing.
    std::optional<platform::Event> forForm(const platform::Event& event, platform::WindowHandle form, graphics::Rect formBounds);

    // For tests: the monitors covered and what each cover shows.
    struct CoverView {
        platform::Monitor monitor;
        platform::WindowHandle window;
        const graphics::Surface* content;
    };
    std::vector<CoverView> covers() const;

private:
    // A cover's window and its backing store exist from when its monitor is first covered, so
    // its capture lands straight in the pixels the window shows.
    struct Cover {
        platform::Monitor monitor;
        platform::WindowHandle window = platform::kNoWindow;
        std::unique_ptr<platform::WindowBackingStore> store;
        graphics::Rect changed;
    };
    std::vector<platform::Monitor> monitorsToCover() const;
    void createWindow(Cover& cover);
    void fill(Cover& cover, std::span<const ShownPart> shown = {});
    template<typename Target>
    void fillDesktop(Target& target, graphics::Rect area, std::span<const ShownPart> shown);
    void showCover(Cover& cover);
    void destroyCover(Cover& cover);
    Cover* find(platform::WindowHandle window);

    platform::WindowSystem& m_windowSystem;
    std::vector<Cover> m_covers;
    bool m_captured = false; // covers show the desktop once the form's image did
    graphics::Point m_origin; // ScreenMetrics::origin when the monitors were last followed
    std::optional<graphics::Pixel> m_mask;
    bool m_shown = false;
};

} // namespace ondessa::forms
