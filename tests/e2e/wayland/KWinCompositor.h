#pragma once
// A private headless KWin (kwin_wayland --virtual) for the KWin tests, with its own D-Bus
// session bus, run as the test account with a runtime directory of its own that is also the
// account's HOME. KWin grants its restricted interfaces by the caller's executable, so the
// programs a test may authorise, and the tests' own client (kwin_test_client: fake input and
// ScreenShot2 screenshots), are copied into that directory and named by desktop entries in its
// .local/share/applications before KWin starts. The outputs sit side by side, Virtual-0 first,
// each showing a solid colour of the test's choosing (swaybg on the background layer: without
// Plasma's shell KWin's desktop is black). The packaged kwin_wayland carries a file capability
// that some machines refuse to run: it runs from a copy, under its own name. Going away ends
// KWin, the bus and everything started on them, and removes the directory.

#include "platform/core/Result.h"
#include "tests/e2e/program/ProgramProcess.h"
#include "tests/e2e/program/ScreenImage.h"
#include "tests/e2e/wayland/TestAccount.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ondessa::e2e {

struct KWinOutput {
    std::string name; // Virtual-0, Virtual-1, ...
    int x = 0; // in the output layout
    int y = 0;
    int width = 0;
    int height = 0;
    std::uint32_t background = 0; // 0xRRGGBB
};

struct KWinOptions {
    int width = 1024; // every output's
    int height = 768;
    std::vector<std::uint32_t> backgrounds { 0x336699, 0xC8F064 }; // one output each
    // Programs whose copies KWin lets use ScreenShot2; `authorised` gives a copy's path.
    std::vector<std::string> authorise;
    std::string clientPath; // kwin_test_client
};

class KWinCompositor {
public:
    // Linux's key and button codes, which KWin's fake input takes.
    static constexpr std::uint32_t kLeftButton = 0x110;
    static constexpr std::uint32_t kRightButton = 0x111;

    static Result<std::unique_ptr<KWinCompositor>> start(const KWinOptions& options);
    KWinCompositor(const KWinCompositor&) = delete;
    KWinCompositor& operator=(const KWinCompositor&) = delete;
    ~KWinCompositor();

    const std::vector<KWinOutput>& outputs() const { return m_outputs; }
    const std::string& runtimeDirectory() const { return m_runtimeDirectory; }
    // The copy of `program` that a desktop entry names; empty if it was not authorised.
    std::string authorised(const std::string& program) const;
    // A copy of `program` in a folder no desktop entry names.
    std::string unauthorised(const std::string& program);
    // `executable` with `arguments` as a client of this KWin and its bus, run as the test account.
    ProgramLaunch clientLaunch(const std::string& executable, std::vector<std::string> arguments) const;

    // What `output` shows (ScreenShot2, without the cursor).
    Result<ScreenImage> screenshot(const KWinOutput& output);
    // The pointer to x, y of `output`; by dx, dy.
    Result<bool> pointTo(const KWinOutput& output, int x, int y);
    Result<bool> moveBy(double dx, double dy);
    Result<bool> click(std::uint32_t button = kLeftButton);
    // Presses and releases one key by its Linux code (KEY_A is 30).
    Result<bool> pressKey(std::uint32_t code);
    // KWin's own messages so far, for a failed test's report.
    std::string log() const;

private:
    KWinCompositor(TestAccount account, std::string runtimeDirectory, const KWinOptions& options);
    Result<bool> launch();
    // Copies `path` into the runtime directory's `folder` for the account; the copy's path.
    Result<std::string> copyForAccount(const std::string& path, const std::string& folder, const std::string& name);
    Result<bool> writeDesktopEntry(const std::string& name, const std::string& executable, const std::string& grants);
    // Sends one command to the client and waits for its answer.
    Result<bool> ask(const std::string& command);
    Result<bool> waitForBackgrounds();

    TestAccount m_account;
    std::string m_runtimeDirectory;
    KWinOptions m_options;
    std::vector<KWinOutput> m_outputs;
    std::vector<std::pair<std::string, std::string>> m_authorised; // program, its copy
    std::string m_busAddress;
    std::string m_sanitizerOptions;
    std::optional<ProgramProcess> m_bus;
    std::optional<ProgramProcess> m_kwin;
    std::optional<ProgramProcess> m_client;
    std::vector<ProgramProcess> m_backgrounds;
    int m_commands = -1; // the client's FIFOs, both open for reading and writing here
    int m_answers = -1;
    std::string m_pending; // answer bytes read past the last line
    int m_shots = 0;
};

} // namespace ondessa::e2e
