#pragma once
// A private headless wlroots compositor for the Wayland tests: sway, or cage where a test needs
// a compositor without layer-shell, or a sway nested in a headless one where outputs must really
// go (each of its outputs a window of the outer sway, which a test closes). It runs as the test account (sway refuses root) with a
// runtime directory of its own (mode 0700, owned by that account), the pixman renderer and no
// input devices but the tests' own; sway without Xwayland and every output a solid colour of
// the test's choosing. Helpers take screenshots (grim), type keys (wtype), send sway commands
// (swaymsg) and start the program under test as the test account, with WAYLAND_DISPLAY set and
// DISPLAY unset. Going away kills the compositor with everything it started and removes the
// runtime directory.

#include "platform/core/Result.h"
#include "tests/e2e/program/ProgramProcess.h"
#include "tests/e2e/program/ScreenImage.h"
#include "tests/e2e/wayland/TestAccount.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ondessa::e2e {

// An output as the test configures it before it exists, or as sway reports it.
struct HeadlessOutput {
    std::string name; // HEADLESS-1, HEADLESS-2, ... (WL-1, WL-2, ... nested) in order of creation
    int x = 0; // in the output layout
    int y = 0;
    int width = 0;
    int height = 0;
    std::uint32_t background = 0; // 0xRRGGBB; not reported by sway
    bool focused = false; // reported only
};

struct CompositorOptions {
    enum class Kind {
        Sway,
        // A kiosk compositor (cage 0.1): xdg-shell and screencopy but no layer-shell and no
        // virtual pointer; one output of its own choosing, no commands, no backgrounds.
        Cage,
        // Sway on wlroots' Wayland backend inside a headless sway of its own: each output is a
        // window of the outer sway, at its place in the layout, and closing that window takes
        // the output away as unplugging a monitor does (`removeOutput`). Headless sway 1.7
        // cannot: it fails to disable a headless output. Outputs are WL-1, WL-2, ..., with no
        // refresh rate; the cursor is the outer sway's, so screenshots never show it.
        NestedSway,
    };
    Kind kind = Kind::Sway;
    // Outputs sway may make: it starts with the first, `createOutput` adds the next.
    std::vector<HeadlessOutput> outputs { { "HEADLESS-1", 0, 0, 1024, 768, 0xC8F064 } };
};

class HeadlessCompositor {
public:
    static Result<std::unique_ptr<HeadlessCompositor>> start(const CompositorOptions& options = {});
    HeadlessCompositor(const HeadlessCompositor&) = delete;
    HeadlessCompositor& operator=(const HeadlessCompositor&) = delete;
    ~HeadlessCompositor();

    const TestAccount& account() const { return m_account; }
    pid_t processId() const { return m_compositor->processId(); }
    const std::string& runtimeDirectory() const { return m_runtimeDirectory; }
    // The socket's full path, for a client in this process.
    std::string socketPath() const { return m_runtimeDirectory + "/" + m_socketName; }
    // `executable` with `arguments` as a client of this sway, run as the test account.
    ProgramLaunch clientLaunch(const std::string& executable, std::vector<std::string> arguments) const;
    // `path`, or where the account cannot run it (a tree in root's private home), a copy of it in
    // the runtime directory; empty when it cannot be copied.
    std::string runnable(const std::string& path);

    Result<std::vector<HeadlessOutput>> outputs();
    // Adds the next configured output and waits until sway reports it, and unless a program may
    // cover it at once (`untilBackgroundShows` false), until its background shows; its name.
    Result<std::string> createOutput(bool untilBackgroundShows = true);
    // Takes the output `name` away as unplugging its monitor would and waits until sway no
    // longer reports it; a nested sway only. `createOutput` then no longer knows which output
    // comes next (sway names new ones on from the last name it gave).
    Result<bool> removeOutput(const std::string& name);
    // A sway command (swaymsg), e.g. "output HEADLESS-2 mode 800x600".
    Result<bool> command(const std::string& text);
    // What the output `name` shows (grim -o), at `scale` image pixels per logical pixel where
    // given (grim's default is the greatest whole-number scale of any output). Headless outputs
    // draw the cursor into their pixels, so it is in every screenshot where it is shown.
    Result<ScreenImage> screenshot(const std::string& name, double scale = 0);
    // Presses and releases one key by its XKB name (wtype -k), e.g. "Return", "a", "Escape".
    Result<bool> pressKey(const std::string& name);
    // The compositor's own messages so far, for a failed test's report.
    std::string log() const;

private:
    HeadlessCompositor(TestAccount account, std::string runtimeDirectory, const CompositorOptions& options);
    Result<bool> launch();
    // A nested sway's outer one, with a rule for each output's window.
    Result<bool> startHost();
    // Writes sway's configuration; the compositor's command line.
    Result<std::vector<std::string>> prepareCommandLine();
    Result<bool> waitUntilConfigured();
    // Runs a helper as a client and waits for it; its standard output.
    Result<std::string> runHelper(const std::string& name, std::vector<std::string> arguments);
    Result<bool> waitForBackground(const HeadlessOutput& output);

    TestAccount m_account;
    std::string m_runtimeDirectory;
    CompositorOptions m_options;
    std::unique_ptr<HeadlessCompositor> m_host; // the headless sway a nested one runs in
    std::optional<ProgramProcess> m_compositor;
    std::string m_socketName;
    std::string m_commandSocket;
    int m_helperRuns = 0;
    std::string m_sanitizerOptions; // LSAN_OPTIONS with a suppressions file the account can read
};

} // namespace ondessa::e2e
