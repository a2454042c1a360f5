/*
 * Runs sway or cage without a monitor under the test account, in a private runtime directory that
 * holds its sockets, log and config. start() makes the directory, starts an outer sway first for a
 * nested one, and launch() then spawns the compositor and polls until its sockets exist and, for
 * sway, its first output shows its background. Later requests go through runHelper(), which runs
 * swaymsg, grim or wtype in the environment clientLaunch() builds from the sockets launch() found.
 * Added and removed outputs are confirmed by polling outputs(). The destructor ends the processes
 * before it deletes the directory.
 */
#include "tests/e2e/wayland/HeadlessCompositor.h"

#include "tests/e2e/wayland/CompositorFiles.h"

#include "tests/e2e/wayland/PngImage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace ondessa::e2e {

namespace {

using namespace std::chrono_literals;

// The outputs in `swaymsg -t get_outputs -p`'s words: "Output NAME 'make model serial' (focused)",
// then "  Current mode: 1024x768 @ 60.000 Hz" and "  Position: 0,0" for an enabled one.
std::vector<HeadlessOutput> parseOutputs(const std::string& text)
{
    std::vector<HeadlessOutput> outputs;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // An "Output" line opens a new entry, and the indented lines after it fill in that entry
        // through back().
        if (line.starts_with("Output ")) {
            HeadlessOutput output;
            // The name runs from column 7 to the next space: in "Output HEADLESS-1 'x'" the space
            // is at 17, so 10 characters are taken. With no space, the count is huge and substr
            // stops at the line's end.
            output.name = line.substr(7, line.find(' ', 7) - 7);
            output.focused = line.ends_with("(focused)");
            outputs.push_back(output);
        } else if (!outputs.empty() && line.starts_with("  Current mode: ")) {
            // A disabled output has no such line, so it stays in the list with the size
            // HeadlessOutput starts with.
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
    // The error code keeps a directory that cannot be read from throwing: the loop then has no
    // entries and the result is empty, which callers take as "not there yet".
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error))
        if (entry.is_socket(error) && matches(entry.path().filename()))
            return entry.path().filename();
    return {};
}

} // namespace

Result<std::unique_ptr<HeadlessCompositor>> HeadlessCompositor::start(const CompositorOptions& options)
{
    if (options.outputs.empty())
        return Error { "the compositor needs at least one output" };
    auto account = TestAccount::prepare();
    if (!account)
        return account.error();
    // mkdtemp replaces the X's in this array, so it has to be writable and holds the real path
    // afterwards.
    char directory[] = "/tmp/ondessa-wayland-XXXXXX";
    if (!mkdtemp(directory))
        return Error { "cannot create a runtime directory in /tmp" };
    // Built before the next checks so that each early return from here on runs the destructor,
    // which stops what was started and removes the directory.
    std::unique_ptr<HeadlessCompositor> compositor(new HeadlessCompositor(account.value(), directory, options));
    // The compositor and its helpers run as the test account and must create sockets and files
    // here; mode 0700 is what the Wayland convention asks of a runtime directory.
    if (chown(directory, account.value().userId(), account.value().groupId()) != 0 || chmod(directory, 0700) != 0)
        return Error { std::string("cannot hand '") + directory + "' to the test account" };
    if (options.kind == CompositorOptions::Kind::NestedSway) {
        // The host has to listen before launch(), which passes its socket to the nested sway.
        const auto hosted = compositor->startHost();
        if (!hosted)
            return hosted.error();
    }
    const auto launched = compositor->launch();
    if (!launched)
        return launched.error();
    return compositor;
}

HeadlessCompositor::HeadlessCompositor(TestAccount account, std::string runtimeDirectory, const CompositorOptions& options)
    : m_account(account)
    , m_runtimeDirectory(std::move(runtimeDirectory))
    , m_options(options)
{
}

HeadlessCompositor::~HeadlessCompositor()
{
    // With swaybg, cage's placeholder client and a program a test left running; a nested sway
    // before the one it runs in.
    m_compositor.reset();
    // The host goes only after its nested client has ended, and the directory last, since running
    // processes still have their sockets and log in it.
    m_host.reset();
    std::error_code ignored;
    std::filesystem::remove_all(m_runtimeDirectory, ignored);
}

Result<bool> HeadlessCompositor::startHost()
{
    // One output holding every window at its place in the nested layout: a window out of sight
    // would get no frames, and its output would draw nothing.
    HeadlessOutput whole { "HEADLESS-1", 0, 0, 0, 0, 0x202020 };
    // The bounding box of the layout, measured from 0,0: 800x600 at 0,0 and 640x480 at 800,0 give
    // a host output of 1440x600.
    for (const HeadlessOutput& output : m_options.outputs) {
        whole.width = std::max(whole.width, output.x + output.width);
        whole.height = std::max(whole.height, output.y + output.height);
    }
    // Calls start() again with plain Sway, which has no host of its own, so the nesting stops at
    // one level. The host gets its own runtime directory and sockets.
    auto host = start({ .kind = CompositorOptions::Kind::Sway, .outputs = { whole } });
    if (!host)
        return Error { "the outer sway: " + host.error().message };
    m_host = std::move(host).value();
    // wlroots titles an output's window "wlroots - NAME" before it maps; quoted, the rule's
    // commands stay one (swaymsg would run each part after a comma at once).
    for (const HeadlessOutput& output : m_options.outputs) {
        // The rules are in place before the nested sway starts, because for_window acts when a
        // window appears. Outputs that createOutput() adds later already have theirs too.
        const auto ruled = m_host->command("for_window [title=\"^wlroots - " + output.name + "$\"] 'floating enable, resize set "
            + std::to_string(output.width) + " " + std::to_string(output.height) + ", move position "
            + std::to_string(output.x) + " " + std::to_string(output.y) + "'");
        if (!ruled)
            return Error { "the outer sway: " + ruled.error().message };
    }
    return true;
}

Result<std::vector<std::string>> HeadlessCompositor::prepareCommandLine()
{
    const char* name = m_options.kind == CompositorOptions::Kind::Cage ? "cage" : "sway";
    const std::string executable = findOnPath(name);
    if (executable.empty())
        return Error { std::string(name) + " is not installed (scripts/setup.sh installs it)" };
    if (m_options.kind == CompositorOptions::Kind::Cage) {
        // Cage ends with its one client; this one waits long enough for any test.
        return std::vector<std::string> { executable, "--", findOnPath("sleep"), "600" };
    }
    const std::string configPath = m_runtimeDirectory + "/config";
    std::ofstream config(configPath);
    // No title bars or borders: a test finds a window by its own pixels.
    config << "xwayland disable\ndefault_border none\ndefault_floating_border none\n"
           << "output * bg " << colourText(m_options.outputs.front().background) << " solid_color\n";
    // Sway starts with one output here. The lines for the others wait in the config and take
    // effect when createOutput() brings up an output of that name.
    for (const HeadlessOutput& output : m_options.outputs)
        config << "output " << output.name << " mode " << output.width << "x" << output.height << " position "
               << output.x << " " << output.y << " bg " << colourText(output.background) << " solid_color\n";
    if (!config)
        return Error { "cannot write '" + configPath + "'" };
    return std::vector<std::string> { executable, "-c", configPath };
}

Result<bool> HeadlessCompositor::launch()
{
    // A sanitizer that cannot read its suppressions ends the program: hand the account a copy.
    const char* sanitizerOptions = std::getenv("LSAN_OPTIONS");
    // What follows finds the file named after "suppressions=" and swaps in a copy, leaving the
    // other options as they were. It runs before clientLaunch() below, so the compositor gets the
    // changed value as well as later clients.
    const std::string options = sanitizerOptions ? sanitizerOptions : "";
    const std::size_t start = options.find("suppressions=");
    if (start != std::string::npos) {
        const std::size_t from = start + std::strlen("suppressions=");
        // Options are separated by colons. For "suppressions=/a/s.supp:verbosity=1" the path ends
        // at the colon; when it is the last option, find() gives npos and min() turns that into
        // the string's length, so substr(end) below is empty.
        const std::size_t end = std::min(options.find(':', from), options.size());
        const std::string suppressions = options.substr(from, end - from);
        if (!m_account.may(suppressions, R_OK)) {
            const std::string copy = m_runtimeDirectory + "/lsan.supp";
            std::error_code error;
            std::filesystem::copy_file(suppressions, copy, std::filesystem::copy_options::overwrite_existing, error);
            if (!error && chmod(copy.c_str(), 0644) == 0)
                m_sanitizerOptions = options.substr(0, from) + copy + options.substr(end);
        }
    }

    // The config stream is closed when this returns, so the file is complete before the compositor
    // reads it.
    auto commandLine = prepareCommandLine();
    if (!commandLine)
        return commandLine.error();
    const std::vector<std::string>& words = commandLine.value();
    // Neither socket is known yet, so clientLaunch() adds no WAYLAND_DISPLAY or SWAYSOCK of its
    // own for the compositor.
    ProgramLaunch launch = clientLaunch(words.front(), { words.begin() + 1, words.end() });
    launch.errorPath = m_runtimeDirectory + "/compositor.log";
    // Pixman draws in software, so no GPU is needed, and the second setting lets wlroots start
    // with no input devices.
    launch.environment.insert(launch.environment.end(), { "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1" });
    if (m_host)
        launch.environment.insert(launch.environment.end(),
            { "WLR_BACKENDS=wayland", "WLR_WL_OUTPUTS=1", "WAYLAND_DISPLAY=" + m_host->socketPath() });
    else
        launch.environment.push_back("WLR_BACKENDS=headless");
    launch.unset = { "WAYLAND_DISPLAY", "SWAYSOCK", "I3SOCK" };
    launch.ownProcessGroup = true;
    auto started = ProgramProcess::start(launch);
    if (!started)
        return started.error();
    m_compositor.emplace(std::move(started).value());

    const bool sway = m_options.kind != CompositorOptions::Kind::Cage;
    // The condition also holds when the compositor has ended, so a failed start is reported at
    // once instead of after 10 seconds. The check after the wait tells the two apart.
    const bool listening = waitUntil(
        [&] {
            // Sway and cage pick the display number themselves, so the socket is found by its
            // prefix: "wayland-1" matches, its lock file "wayland-1.lock" does not.
            m_socketName = socketIn(m_runtimeDirectory, [](const std::string& name) {
                return name.starts_with("wayland-") && !name.ends_with(".lock");
            });
            if (sway)
                m_commandSocket = socketIn(m_runtimeDirectory, [](const std::string& name) {
                    return name.starts_with("sway-ipc.");
                });
            return (!m_socketName.empty() && (!sway || !m_commandSocket.empty())) || !m_compositor->running();
        },
        10s);
    if (!listening || !m_compositor->running())
        return Error { words.front() + " did not start:\n" + log() };
    // Cage has no command socket to ask about outputs, so for it a listening Wayland socket is all
    // that is waited for.
    if (!sway)
        return true;
    // SWAYSOCK takes a full path, while a bare WAYLAND_DISPLAY is looked up in XDG_RUNTIME_DIR, so
    // only this name gets the directory. It must be done before waitUntilConfigured(), whose
    // swaymsg calls use it.
    m_commandSocket = m_runtimeDirectory + "/" + m_commandSocket;
    return waitUntilConfigured();
}

Result<bool> HeadlessCompositor::waitUntilConfigured()
{
    const HeadlessOutput& first = m_options.outputs.front();
    Result<std::vector<HeadlessOutput>> reported = Error { "" };
    const bool configured = waitUntil(
        [&] {
            // Sway can listen before it has applied the configured mode, and swaymsg may fail at
            // first. A failed query counts as "not yet" and is tried again.
            reported = outputs();
            return reported && reported.value().size() == 1 && reported.value().front().width == first.width
                && reported.value().front().height == first.height;
        },
        10s);
    if (!configured)
        return Error { "sway's first output did not become " + std::to_string(first.width) + "x"
            + std::to_string(first.height) + ":\n" + log() };
    // The right size does not mean anything has been drawn: the background comes from a separate
    // client, swaybg, which starts later.
    return waitForBackground(first);
}

ProgramLaunch HeadlessCompositor::clientLaunch(const std::string& executable, std::vector<std::string> arguments) const
{
    // Serves the compositor itself and its clients alike: each optional value is added only once
    // it is known. HOME points into the runtime directory, so the account needs no home of its own
    // and settings there are not picked up.
    ProgramLaunch launch;
    launch.executable = executable;
    launch.arguments = std::move(arguments);
    launch.environment = { "XDG_RUNTIME_DIR=" + m_runtimeDirectory, "HOME=" + m_runtimeDirectory };
    if (!m_socketName.empty())
        launch.environment.push_back("WAYLAND_DISPLAY=" + m_socketName);
    if (!m_commandSocket.empty())
        launch.environment.push_back("SWAYSOCK=" + m_commandSocket);
    if (!m_sanitizerOptions.empty())
        launch.environment.push_back("LSAN_OPTIONS=" + m_sanitizerOptions);
    launch.account = m_account.switchTo();
    return launch;
}

std::string HeadlessCompositor::runnable(const std::string& path)
{
    // Build folders are often closed to other accounts, so a program the account cannot execute is
    // copied into the runtime directory. The result is empty when that fails, and the copy goes
    // away with the directory.
    if (m_account.may(path, X_OK))
        return path;
    const std::string copy = m_runtimeDirectory + "/" + std::filesystem::path(path).filename().string();
    std::error_code error;
    // A program is copied once; later calls with the same file name get the same copy.
    if (std::filesystem::exists(copy, error))
        return copy;
    std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing, error);
    if (error || chown(copy.c_str(), m_account.userId(), m_account.groupId()) != 0 || chmod(copy.c_str(), 0755) != 0)
        return {};
    return copy;
}

Result<std::string> HeadlessCompositor::runHelper(const std::string& name, std::vector<std::string> arguments)
{
    const std::string executable = findOnPath(name);
    if (executable.empty())
        return Error { name + " is not installed (scripts/setup.sh installs it)" };
    // The counter gives each run files of its own, so one run's output is not mixed with
    // another's: the third run, if of swaymsg, writes "swaymsg-3.out" and "swaymsg-3.err".
    const std::string stem = m_runtimeDirectory + "/" + name + "-" + std::to_string(++m_helperRuns);
    ProgramLaunch launch = clientLaunch(executable, std::move(arguments));
    launch.outputPath = stem + ".out";
    launch.errorPath = stem + ".err";
    auto started = ProgramProcess::start(launch);
    if (!started)
        return started.error();
    // A helper still running after this is killed and reaped when `started` goes out of scope.
    const std::optional<int> status = started.value().waitForExit(10s);
    const std::string output = readFile(launch.outputPath);
    const std::string errors = readFile(launch.errorPath);
    std::filesystem::remove(launch.outputPath);
    std::filesystem::remove(launch.errorPath);
    if (!status)
        return Error { name + " did not finish within 10 s" };
    if (*status != 0)
        return Error { name + " failed with status " + std::to_string(*status) + ": " + errors + output };
    return output;
}

Result<std::vector<HeadlessOutput>> HeadlessCompositor::outputs()
{
    auto text = runHelper("swaymsg", { "-t", "get_outputs", "-p" });
    if (!text)
        return text.error();
    std::vector<HeadlessOutput> reported = parseOutputs(text.value());
    // Sway's report says nothing about backgrounds, so they are filled in by name from the
    // options; waitForBackground() needs them to compare pixels.
    for (HeadlessOutput& output : reported)
        for (const HeadlessOutput& configured : m_options.outputs)
            if (configured.name == output.name)
                output.background = configured.background;
    return reported;
}

Result<bool> HeadlessCompositor::removeOutput(const std::string& name)
{
    if (!m_host)
        return Error { "only a nested sway can lose an output: headless sway 1.7 fails to disable one" };
    // In a nested sway each output is a window of the host, so closing that window takes the
    // output away. The anchors make the title match whole: "WL-1" does not also close "WL-10".
    const auto closed = m_host->command("[title=\"^wlroots - " + name + "$\"] kill");
    if (!closed)
        return closed.error();
    Result<std::vector<HeadlessOutput>> reported = Error { "" };
    const bool gone = waitUntil(
        [&] {
            reported = outputs();
            // A failed query must not count as the output being gone, hence the test of `reported`
            // first.
            return reported && std::none_of(reported.value().begin(), reported.value().end(),
                [&](const HeadlessOutput& output) { return output.name == name; });
        },
        10s);
    if (!gone)
        return Error { name + " is still there after its window was closed:\n" + log() };
    return true;
}

Result<bool> HeadlessCompositor::command(const std::string& text)
{
    // The whole command is one argument, so its quotes and commas reach swaymsg unchanged by any
    // shell. A command sway refuses makes swaymsg exit with a nonzero status, which comes back as
    // an error.
    auto done = runHelper("swaymsg", { text });
    if (!done)
        return done.error();
    return true;
}

Result<std::string> HeadlessCompositor::createOutput(bool untilBackgroundShows)
{
    auto before = outputs();
    if (!before)
        return before.error();
    // Outputs are created in the order they are configured, so the present count is the index of
    // the next one: with one output up, m_options.outputs[1] follows.
    const std::size_t count = before.value().size();
    if (count >= m_options.outputs.size())
        return Error { "no further output is configured for this sway" };
    const HeadlessOutput& next = m_options.outputs[count];
    const auto created = command("create_output");
    if (!created)
        return created.error();
    Result<std::vector<HeadlessOutput>> after = Error { "" };
    const bool appeared = waitUntil(
        [&] {
            after = outputs();
            // Waits for the configured width as well as for the extra entry, since the output can
            // be listed before its mode is set.
            return after && after.value().size() > count && after.value().back().width == next.width;
        },
        10s);
    if (!appeared)
        return Error { "the new output did not appear as " + next.name + ":\n" + log() };
    if (untilBackgroundShows) {
        const auto shown = waitForBackground(next);
        if (!shown)
            return shown.error();
    }
    return next.name;
}

Result<ScreenImage> HeadlessCompositor::screenshot(const std::string& name, double scale)
{
    // runHelper() raises m_helperRuns before use, so adding one here gives the picture the same
    // number as the grim run that writes it.
    const std::string path = m_runtimeDirectory + "/screenshot-" + std::to_string(m_helperRuns + 1) + ".png";
    // Level 1 is light PNG compression: polling takes many screenshots, and speed matters more
    // than the size of a file deleted at once.
    std::vector<std::string> arguments { "-l", "1", "-o", name };
    // A scale of zero or less leaves the choice to grim.
    if (scale > 0)
        arguments.insert(arguments.end(), { "-s", std::to_string(scale) });
    arguments.push_back(path);
    const auto taken = runHelper("grim", std::move(arguments));
    if (!taken)
        return taken.error();
    auto image = readPngImage(path);
    std::filesystem::remove(path);
    return image;
}

Result<bool> HeadlessCompositor::pressKey(const std::string& name)
{
    // The name is an XKB key name such as "Return" or "Escape"; wtype sends it through a virtual
    // keyboard, so it goes to whatever has the focus.
    const auto typed = runHelper("wtype", { "-k", name });
    if (!typed)
        return typed.error();
    return true;
}

Result<bool> HeadlessCompositor::waitForBackground(const HeadlessOutput& output)
{
    // Kept outside the lambda so that the last attempt's error or picture is still there to choose
    // the message after a timeout.
    Result<ScreenImage> image = Error { "" };
    const auto shows = [&] {
        image = screenshot(output.name);
        if (!image)
            return false;
        const ScreenImage& shot = image.value();
        // Two opposite corners and the centre stand for the whole picture: for 1024x768 they are
        // 0,0, 1023,767 and 512,384. A window covering one of these points keeps the wait going
        // until it times out.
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

std::string HeadlessCompositor::log() const
{
    // Read afresh on each call, so the text includes what the compositor has written up to now.
    return readFile(m_runtimeDirectory + "/compositor.log");
}

} // namespace ondessa::e2e
