/*
 * Starts a private headless sway as the test account and lets tests query it, command it, type
 * into it and photograph its outputs. `start` prepares a directory under /tmp, and `launch` writes
 * the configuration, starts sway, finds its two sockets and waits until the first output shows its
 * background. Everything after that depends on those sockets: `clientLaunch` puts them into a
 * client's environment, and `runHelper` uses it to run swaymsg, grim and wtype to completion.
 * Since startup itself ends with such helper runs, the steps in `launch` cannot be reordered
 * freely.
 */
#include "tests/e2e/wayland/SwayCompositor.h"

#include "tests/e2e/wayland/PngImage.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace ondessa::e2e {

namespace {

using namespace std::chrono_literals;

// Gives the "#RRGGBB" form that sway's configuration expects, with leading zeros: 0x00FF00 becomes
// "#00FF00". Eight bytes hold exactly this and the terminator.
std::string colourText(std::uint32_t rgb)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", unsigned(rgb & 0xFFFFFF));
    return text;
}

std::string readFile(const std::string& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    // For a file that did not open this inserts nothing, so the result is an empty string and not
    // an error.
    text << file.rdbuf();
    return text.str();
}

// The outputs in `swaymsg -t get_outputs -p`'s words: "Output NAME 'make model serial' (focused)",
// then "  Current mode: 1024x768 @ 60.000 Hz" and "  Position: 0,0" for an enabled one.
std::vector<SwayOutput> parseOutputs(const std::string& text)
{
    std::vector<SwayOutput> outputs;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("Output ")) {
            SwayOutput output;
            // Skips the 7 characters of "Output " and takes everything up to the next space, or
            // the rest of the line if there is none.
            output.name = line.substr(7, line.find(' ', 7) - 7);
            output.focused = line.ends_with("(focused)");
            outputs.push_back(output);
        } else if (!outputs.empty() && line.starts_with("  Current mode: ")) {
            // Belongs to the latest "Output" line. An output without a mode line, such as a
            // disabled one, keeps the size 0x0.
            std::sscanf(line.c_str(), "  Current mode: %dx%d", &outputs.back().width, &outputs.back().height);
        } else if (!outputs.empty() && line.starts_with("  Position: ")) {
            std::sscanf(line.c_str(), "  Position: %d,%d", &outputs.back().x, &outputs.back().y);
        }
    }
    return outputs;
}

// The first entry of `directory` that is a socket and whose name passes `matches`.
std::string socketIn(const std::string& directory, bool (*matches)(const std::string&))
{
    // Errors are collected here instead of thrown, so a directory that cannot be opened simply
    // yields no socket.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error))
        if (entry.is_socket(error) && matches(entry.path().filename()))
            return entry.path().filename();
    return {};
}

} // namespace

Result<std::unique_ptr<SwayCompositor>> SwayCompositor::start(const SwayOptions& options)
{
    // `launch` uses `outputs.front()` unconditionally.
    if (options.outputs.empty())
        return Error { "sway needs at least one output" };
    auto account = TestAccount::prepare();
    if (!account)
        return account.error();
    // An array and not a literal pointer, because mkdtemp writes the generated name over the X's.
    char directory[] = "/tmp/ondessa-sway-XXXXXX";
    if (!mkdtemp(directory))
        return Error { "cannot create a runtime directory in /tmp" };
    // Made before the directory is handed over, so that a failure from here on removes the
    // directory through the destructor.
    std::unique_ptr<SwayCompositor> sway(new SwayCompositor(account.value(), directory, options));
    // Sway runs as the test account and must be able to create its sockets here, so the account
    // has to own the directory.
    if (chown(directory, account.value().userId(), account.value().groupId()) != 0 || chmod(directory, 0700) != 0)
        return Error { std::string("cannot hand '") + directory + "' to the test account" };
    const auto launched = sway->launch();
    if (!launched)
        return launched.error();
    return sway;
}

SwayCompositor::SwayCompositor(TestAccount account, std::string runtimeDirectory, const SwayOptions& options)
    : m_account(account)
    , m_runtimeDirectory(std::move(runtimeDirectory))
    , m_options(options)
{
}

SwayCompositor::~SwayCompositor()
{
    // Its clients (swaybg, a program a test left running) lose their connection with it and end.
    m_sway.reset();
    // Errors are swallowed because a destructor cannot report them; removal comes after sway's
    // end, when its files are no longer in use.
    std::error_code ignored;
    std::filesystem::remove_all(m_runtimeDirectory, ignored);
}

Result<bool> SwayCompositor::launch()
{
    const std::string configPath = m_runtimeDirectory + "/config";
    {
        // The inner scope closes the stream, and so flushes the file, before sway is started to
        // read it.
        std::ofstream config(configPath);
        config << "xwayland disable\n"
               << "output * bg " << colourText(m_options.outputs.front().background) << " solid_color\n";
        // Outputs that `createOutput` makes later are configured here as well, so sway already
        // knows their mode, position and colour when they appear. The wildcard line above covers
        // names without a line of their own.
        for (const SwayOutput& output : m_options.outputs)
            config << "output " << output.name << " mode " << output.width << "x" << output.height << " position "
                   << output.x << " " << output.y << " bg " << colourText(output.background) << " solid_color\n";
        if (!config)
            return Error { "cannot write '" + configPath + "'" };
    }
    const std::string sway = findOnPath("sway");
    if (sway.empty())
        return Error { "sway is not installed (scripts/setup.sh installs it)" };
    // Called before the sockets are known, so neither of their variables is in this environment.
    ProgramLaunch launch = clientLaunch(sway, { "-c", configPath });
    launch.errorPath = m_runtimeDirectory + "/sway.log";
    // wlroots settings: virtual outputs in place of real ones, rendering on the CPU, and no
    // failure for want of input devices.
    launch.environment.insert(launch.environment.end(),
        { "WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1" });
    // Keeps the sockets of a desktop session that the tests may run in away from this sway.
    launch.unset = { "WAYLAND_DISPLAY", "SWAYSOCK", "I3SOCK" };
    auto started = ProgramProcess::start(launch);
    if (!started)
        return started.error();
    // The wait below already uses `m_sway`, so the process is moved into the member first.
    m_sway.emplace(std::move(started).value());

    // Both sockets are needed: one for Wayland clients, one for swaymsg. The wait also stops when
    // sway has ended, so a bad start does not use up the 10 s, and the check that follows tells
    // the two cases apart.
    const bool listening = waitUntil(
        [&] {
            // Next to its socket sway keeps a lock file, "wayland-1.lock" for "wayland-1", which
            // is not what clients connect to.
            m_socketName = socketIn(m_runtimeDirectory, [](const std::string& name) {
                return name.starts_with("wayland-") && !name.ends_with(".lock");
            });
            m_commandSocket = socketIn(m_runtimeDirectory, [](const std::string& name) {
                return name.starts_with("sway-ipc.");
            });
            return (!m_socketName.empty() && !m_commandSocket.empty()) || !m_sway->running();
        },
        10s);
    if (!listening || !m_sway->running())
        return Error { "sway did not start:\n" + log() };
    // The search returned a bare file name, but SWAYSOCK has to hold a full path. `outputs()`
    // below already depends on it.
    m_commandSocket = m_runtimeDirectory + "/" + m_commandSocket;

    const SwayOutput& first = m_options.outputs.front();
    Result<std::vector<SwayOutput>> reported = Error { "" };
    // Sway can answer before its output has the configured mode, and a swaymsg run may fail this
    // early; both just lead to another poll.
    const bool configured = waitUntil(
        [&] {
            reported = outputs();
            return reported && reported.value().size() == 1 && reported.value().front().width == first.width
                && reported.value().front().height == first.height;
        },
        10s);
    if (!configured)
        return Error { "sway's first output did not become " + std::to_string(first.width) + "x"
            + std::to_string(first.height) + ":\n" + log() };
    // Startup counts as finished once the colour is on the screen, so a test's first screenshot
    // does not catch an undrawn output.
    return waitForBackground(first);
}

// Builds the launch without starting it, so callers can still add output paths or variables, as
// `launch` and `runHelper` do.
ProgramLaunch SwayCompositor::clientLaunch(const std::string& executable, std::vector<std::string> arguments) const
{
    ProgramLaunch launch;
    launch.executable = executable;
    launch.arguments = std::move(arguments);
    // With HOME set to the runtime directory, a client's settings and caches are removed together
    // with it.
    launch.environment = { "XDG_RUNTIME_DIR=" + m_runtimeDirectory, "HOME=" + m_runtimeDirectory };
    if (!m_socketName.empty())
        launch.environment.push_back("WAYLAND_DISPLAY=" + m_socketName);
    if (!m_commandSocket.empty())
        launch.environment.push_back("SWAYSOCK=" + m_commandSocket);
    launch.account = m_account.switchTo();
    return launch;
}

Result<std::string> SwayCompositor::runHelper(const std::string& name, std::vector<std::string> arguments)
{
    const std::string executable = findOnPath(name);
    if (executable.empty())
        return Error { name + " is not installed (scripts/setup.sh installs it)" };
    // A new number per run, so a run does not read the output of an earlier one: swaymsg-1.out,
    // then swaymsg-2.out.
    const std::string stem = m_runtimeDirectory + "/" + name + "-" + std::to_string(++m_helperRuns);
    ProgramLaunch launch = clientLaunch(executable, std::move(arguments));
    launch.outputPath = stem + ".out";
    launch.errorPath = stem + ".err";
    auto started = ProgramProcess::start(launch);
    if (!started)
        return started.error();
    // Empty when the program is still running after 10 s, which is reported apart from a failing
    // status.
    const std::optional<int> status = started.value().waitForExit(10s);
    const std::string output = readFile(launch.outputPath);
    const std::string errors = readFile(launch.errorPath);
    // The texts are in memory by now, so the files can go before any of the returns below.
    std::filesystem::remove(launch.outputPath);
    std::filesystem::remove(launch.errorPath);
    if (!status)
        return Error { name + " did not finish within 10 s" };
    if (*status != 0)
        return Error { name + " failed with status " + std::to_string(*status) + ": " + errors + output };
    return output;
}

Result<std::vector<SwayOutput>> SwayCompositor::outputs()
{
    auto text = runHelper("swaymsg", { "-t", "get_outputs", "-p" });
    if (!text)
        return text.error();
    std::vector<SwayOutput> reported = parseOutputs(text.value());
    // Adds the configured colour by name, as swaymsg's listing does not contain it; an unknown
    // name keeps the default.
    for (SwayOutput& output : reported)
        for (const SwayOutput& configured : m_options.outputs)
            if (configured.name == output.name)
                output.background = configured.background;
    return reported;
}

Result<bool> SwayCompositor::command(const std::string& text)
{
    // The whole command is one argument, so its spaces need no quoting.
    auto done = runHelper("swaymsg", { text });
    if (!done)
        return done.error();
    return true;
}

Result<std::string> SwayCompositor::createOutput()
{
    auto before = outputs();
    if (!before)
        return before.error();
    // Serves as the index of the output to make: if sway reports two, the next is `outputs[2]`,
    // the third one configured. The bounds check therefore has to come before the access.
    const std::size_t count = before.value().size();
    if (count >= m_options.outputs.size())
        return Error { "no further output is configured for this sway" };
    const SwayOutput& next = m_options.outputs[count];
    const auto created = command("create_output");
    if (!created)
        return created.error();
    Result<std::vector<SwayOutput>> after = Error { "" };
    const bool appeared = waitUntil(
        [&] {
            after = outputs();
            // Waits for a longer list whose last entry has the expected width; the height is
            // checked by `waitForBackground` afterwards.
            return after && after.value().size() > count && after.value().back().width == next.width;
        },
        10s);
    if (!appeared)
        return Error { "the new output did not appear as " + next.name + ":\n" + log() };
    const auto shown = waitForBackground(next);
    if (!shown)
        return shown.error();
    return next.name;
}

Result<ScreenImage> SwayCompositor::screenshot(const std::string& name)
{
    // Predicts the number that `runHelper` is about to use, so the name is new for each
    // screenshot.
    const std::string path = m_runtimeDirectory + "/screenshot-" + std::to_string(m_helperRuns + 1) + ".png";
    const auto taken = runHelper("grim", { "-l", "1", "-o", name, path });
    if (!taken)
        return taken.error();
    // The result is kept while the file is removed, so a picture that cannot be decoded is cleaned
    // up too.
    auto image = readPngImage(path);
    std::filesystem::remove(path);
    return image;
}

// Returns when wtype has exited; a test still has to wait for the effect of the key.
Result<bool> SwayCompositor::pressKey(const std::string& name)
{
    const auto typed = runHelper("wtype", { "-k", name });
    if (!typed)
        return typed.error();
    return true;
}

Result<bool> SwayCompositor::waitForBackground(const SwayOutput& output)
{
    // Holds the latest attempt after the wait, so the error can say whether grim failed or the
    // colour was wrong.
    Result<ScreenImage> image = Error { "" };
    const auto shows = [&] {
        image = screenshot(output.name);
        if (!image)
            return false;
        const ScreenImage& shot = image.value();
        // Checks the size before any pixel, as the positions are computed from the configured
        // size. The far corner is at width - 1 and height - 1, for example (1023,767) for
        // 1024x768.
        return shot.width == output.width && shot.height == output.height && shot.at(0, 0) == output.background
            && shot.at(output.width / 2, output.height / 2) == output.background
            && shot.at(output.width - 1, output.height - 1) == output.background;
    };
    if (waitUntil(shows, 10s))
        return true;
    if (!image)
        return image.error();
    return Error { output.name + " does not show its background " + colourText(output.background) + ":\n" + log() };
}

// Must name the same file as `errorPath` in `launch`, where sway's messages go.
std::string SwayCompositor::log() const
{
    return readFile(m_runtimeDirectory + "/sway.log");
}

} // namespace ondessa::e2e
