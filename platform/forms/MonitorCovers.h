#pragma once
// The monitors beside the one a maximised full-screen form shows on. The program knows one
// screen, the primary monitor; every other monitor gets a cover window showing its part of the
// desktop through the same glass as the form: captured when the form's image is captured,
// masked with the colour the form's whole image is masked with, black where the screen cannot
// be read. Covers take no input of their own: what reaches one is the form's, in the form's
// coordinates.

#include "platform/backend/WindowSystem.h"

#include <memory>
#include <optional>
#include <vector>

namespace ondessa::forms {

class MonitorCovers {
public:
    explicit MonitorCovers(platform::WindowSystem& windowSystem);
    ~MonitorCovers();
    MonitorCovers(const MonitorCovers&) = delete;
    MonitorCovers& operator=(const MonitorCovers&) = delete;

    // Reads the monitors afresh: new ones are covered (captured and masked like the others
    // when the desktop was captured before, else black), gone ones are dropped.
    void followMonitors();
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
    void fill(Cover& cover);
    void showCover(Cover& cover);
    void destroyCover(Cover& cover);
    Cover* find(platform::WindowHandle window);

    platform::WindowSystem& m_windowSystem;
    std::vector<Cover> m_covers;
    bool m_captured = false; // covers show the desktop once the form's image did
    std::optional<graphics::Pixel> m_mask;
    bool m_shown = false;
};

} // namespace ondessa::forms
