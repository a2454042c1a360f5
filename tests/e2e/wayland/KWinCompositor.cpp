/*
 * Runs a private KWin with virtual outputs for the tests and drives it from outside through a
 * small helper client. `start` makes the runtime directory and hands over to `launch`, which
 * brings up the session bus, then KWin, then the helper client, then one `swaybg` per output,
 * waiting on each stage that the next relies on. After that, pointer, key and screenshot calls
 * become one-line commands that `ask` writes to one FIFO, with the client's answers read back from
 * another. Sockets, logs, pictures and copied programs lie in the runtime directory, which is
 * removed once the processes are ended.
 */
#include "tests/e2e/wayland/KWinCompositor.h"

#include "tests/e2e/wayland/CompositorFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ondessa::e2e {

namespace {

using namespace std::chrono_literals;

// Used three times and has to agree: KWin creates this socket, `launch` waits for its file, and
// clients find it through WAYLAND_DISPLAY under XDG_RUNTIME_DIR.
constexpr const char* kSocketName = "wayland-kwin";

// A binary PPM (P6) as kwin_test_client writes it.
Result<ScreenImage> readPpm(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    file >> magic >> width >> height >> maximum;
    // Exactly one whitespace byte separates the header from the pixels. Skipping more with `>>`
    // would swallow pixel bytes that happen to look like whitespace.
    file.get();
    if (!file || magic != "P6" || width <= 0 || height <= 0 || maximum != 255)
        return Error { "'" + path + "' is no picture" };
    ScreenImage image { width, height, std::vector<std::uint32_t>(std::size_t(width) * std::size_t(height)) };
    std::vector<unsigned char> rgb(image.pixels.size() * 3);
    if (!file.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size())))
        return Error { "'" + path + "' is cut short" };
    // Three bytes become one 0xRRGGBB value, so C8 F0 64 gives 0xC8F064, directly comparable with
    // an output's background colour.
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = std::uint32_t(rgb[3 * i]) << 16 | std::uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    return image;
}

} // namespace

Result<std::unique_ptr<KWinCompositor>> KWinCompositor::start(const KWinOptions& options)
{
    if (findOnPath("kwin_wayland").empty())
        return Error { "kwin_wayland is not installed (scripts/setup.sh installs kwin-wayland)" };
    auto account = TestAccount::prepare();
    if (!account)
        return account.error();
    char directory[] = "/tmp/ondessa-kwin-XXXXXX";
    if (!mkdtemp(directory))
        return Error { "cannot create a runtime directory in /tmp" };
    // From here the object owns the directory, so any later failing return destroys it and thereby
    // ends what was already started and removes the directory.
    std::unique_ptr<KWinCompositor> compositor(new KWinCompositor(account.value(), directory, options));
    if (chown(directory, account.value().userId(), account.value().groupId()) != 0 || chmod(directory, 0700) != 0)
        return Error { std::string("cannot hand '") + directory + "' to the test account" };
    const auto launched = compositor->launch();
    if (!launched)
        return launched.error();
    return compositor;
}

KWinCompositor::KWinCompositor(TestAccount account, std::string runtimeDirectory, const KWinOptions& options)
    : m_account(account)
    , m_runtimeDirectory(std::move(runtimeDirectory))
    , m_options(options)
{
    // Outputs stand side by side from left to right, all the same size: with a width of 800,
    // Virtual-0 is at x 0 and Virtual-1 at x 800. At least one background is needed, because
    // `launch` takes its first screenshot of `m_outputs.front()`.
    for (std::size_t index = 0; index < options.backgrounds.size(); ++index)
        m_outputs.push_back({ "Virtual-" + std::to_string(index), int(index) * options.width, 0, options.width,
            options.height, options.backgrounds[index] });
}

// Processes end in the reverse order of their start, so clients go before the compositor they are
// connected to, and KWin before its bus. The directory goes last, as it holds their sockets and
// logs. Members that a failed `launch` never filled are simply empty here.
KWinCompositor::~KWinCompositor()
{
    m_client.reset();
    m_backgrounds.clear();
    m_kwin.reset();
    m_bus.reset();
    if (m_commands >= 0)
        close(m_commands);
    if (m_answers >= 0)
        close(m_answers);
    std::error_code ignored;
    std::filesystem::remove_all(m_runtimeDirectory, ignored);
}

// Puts `path` where the test account can read and run it, and returns the copy's path. An empty
// `folder` means the runtime directory itself. An existing copy of the same name is replaced, so
// programs copied into one folder need distinct file names.
Result<std::string> KWinCompositor::copyForAccount(const std::string& path, const std::string& folder, const std::string& name)
{
    const std::string into = m_runtimeDirectory + (folder.empty() ? "" : "/" + folder);
    const std::string copy = into + "/" + name;
    std::error_code error;
    std::filesystem::create_directories(into, error);
    if (!error)
        std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing, error);
    if (error || chown(into.c_str(), m_account.userId(), m_account.groupId()) != 0
        || chown(copy.c_str(), m_account.userId(), m_account.groupId()) != 0 || chmod(copy.c_str(), 0755) != 0)
        return Error { "cannot copy '" + path + "' to '" + copy + "' for the test account" };
    return copy;
}

// Clients run with the runtime directory as HOME, so this is their ~/.local/share/applications.
// `executable` has to be the path of the copy that really runs, and `grants` is a block of
// complete key lines appended to the entry.
Result<bool> KWinCompositor::writeDesktopEntry(const std::string& name, const std::string& executable, const std::string& grants)
{
    std::string folder = m_runtimeDirectory;
    for (const char* part : { "/.local", "/share", "/applications" }) {
        folder += part;
        // The result goes unchecked because the folder exists from the second entry on; a folder
        // that could not be made shows in the `chown` that follows.
        mkdir(folder.c_str(), 0755);
        if (chown(folder.c_str(), m_account.userId(), m_account.groupId()) != 0)
            return Error { "cannot hand '" + folder + "' to the test account" };
    }
    const std::string path = folder + "/" + name + ".desktop";
    std::ofstream entry(path);
    entry << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << executable << "\nNoDisplay=true\n" << grants;
    // Closing before the test flushes the text, so a write that fails only at that point is still
    // noticed.
    entry.close();
    if (!entry || chown(path.c_str(), m_account.userId(), m_account.groupId()) != 0)
        return Error { "cannot write '" + path + "'" };
    return true;
}

// Matches the exact string given in `KWinOptions::authorise`, not an equivalent path; the result
// is empty for any other program.
std::string KWinCompositor::authorised(const std::string& program) const
{
    for (const auto& [original, copy] : m_authorised)
        if (original == program)
            return copy;
    return {};
}

// The counterpart to `authorised`: the same program under the same file name, but in a folder that
// no desktop entry's Exec line points to. Empty when copying fails.
std::string KWinCompositor::unauthorised(const std::string& program)
{
    auto copy = copyForAccount(program, "unlisted", std::filesystem::path(program).filename());
    return copy ? copy.value() : std::string();
}

// `launch` sets `m_busAddress` and `m_sanitizerOptions` before its first call here, since both are
// copied into the environment at once.
ProgramLaunch KWinCompositor::clientLaunch(const std::string& executable, std::vector<std::string> arguments) const
{
    ProgramLaunch launch;
    launch.executable = executable;
    launch.arguments = std::move(arguments);
    launch.environment = { "XDG_RUNTIME_DIR=" + m_runtimeDirectory, "HOME=" + m_runtimeDirectory,
        "WAYLAND_DISPLAY=" + std::string(kSocketName), "DBUS_SESSION_BUS_ADDRESS=" + m_busAddress };
    if (!m_sanitizerOptions.empty())
        launch.environment.push_back("LSAN_OPTIONS=" + m_sanitizerOptions);
    launch.unset = { "SWAYSOCK", "I3SOCK", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP" };
    launch.account = m_account.switchTo();
    return launch;
}

Result<bool> KWinCompositor::launch()
{
    // A sanitizer that cannot read its suppressions ends the program: hand the account a copy.
    if (const char* options = std::getenv("LSAN_OPTIONS")) {
        const std::string text = options;
        const std::size_t start = text.find("suppressions=");
        if (start != std::string::npos) {
            const std::size_t from = start + std::strlen("suppressions=");
            // Options are separated by colons, and without a further one the path runs to the end
            // of the text. In "suppressions=/a/b.supp:verbosity=1", `from` is 13 and `end` is 22,
            // so only "/a/b.supp" is replaced and ":verbosity=1" is kept.
            const std::size_t end = std::min(text.find(':', from), text.size());
            auto copy = copyForAccount(text.substr(from, end - from), "", "lsan.supp");
            if (copy)
                m_sanitizerOptions = text.substr(0, from) + copy.value() + text.substr(end);
        }
    }

    // The tests' client and the programs KWin is to serve, each named by a desktop entry.
    auto client = copyForAccount(m_options.clientPath, "", "kwin_test_client");
    if (!client)
        return client.error();
    auto written = writeDesktopEntry("kwin_test_client", client.value(),
        "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\nX-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2\n");
    if (!written)
        return written.error();
    for (const std::string& program : m_options.authorise) {
        auto copy = copyForAccount(program, "", std::filesystem::path(program).filename());
        if (!copy)
            return copy.error();
        m_authorised.emplace_back(program, copy.value());
        written = writeDesktopEntry(std::filesystem::path(program).filename(), copy.value(),
            "X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2\n");
        if (!written)
            return written.error();
    }
    auto kwin = copyForAccount(findOnPath("kwin_wayland"), "", "kwin_wayland");
    if (!kwin)
        return kwin.error();

    // The session bus first: KWin registers its services on it as it starts.
    const std::string busSocket = m_runtimeDirectory + "/bus";
    m_busAddress = "unix:path=" + busSocket;
    ProgramLaunch bus = clientLaunch(findOnPath("dbus-daemon"), { "--session", "--nofork", "--nopidfile", "--address=" + m_busAddress });
    bus.errorPath = m_runtimeDirectory + "/bus.log";
    bus.ownProcessGroup = true;
    auto busStarted = ProgramProcess::start(bus);
    if (!busStarted)
        return busStarted.error();
    m_bus.emplace(std::move(busStarted).value());
    // The wait also ends as soon as the process does, rather than running out the ten seconds; the
    // second `running()` then tells a start from a failure.
    if (!waitUntil([&] { return std::filesystem::exists(busSocket) || !m_bus->running(); }, 10s) || !m_bus->running())
        return Error { "dbus-daemon did not start: " + readFile(bus.errorPath) };

    ProgramLaunch compositor = clientLaunch(kwin.value(),
        { "--virtual", "--width", std::to_string(m_options.width), "--height", std::to_string(m_options.height),
            "--output-count", std::to_string(m_outputs.size()), "--socket", kSocketName, "--no-lockscreen",
            "--no-global-shortcuts", "--no-kactivities" });
    // The shared client environment names the very socket KWin is about to create. KWin is the
    // server here, so the entry is taken out and inherited display variables are unset as well.
    compositor.environment.erase(std::remove_if(compositor.environment.begin(), compositor.environment.end(),
                                     [](const std::string& entry) { return entry.starts_with("WAYLAND_DISPLAY="); }),
        compositor.environment.end());
    compositor.unset.insert(compositor.unset.end(), { "WAYLAND_DISPLAY", "DISPLAY" });
    compositor.errorPath = m_runtimeDirectory + "/compositor.log";
    compositor.ownProcessGroup = true;
    auto kwinStarted = ProgramProcess::start(compositor);
    if (!kwinStarted)
        return kwinStarted.error();
    m_kwin.emplace(std::move(kwinStarted).value());
    const std::string socket = m_runtimeDirectory + "/" + kSocketName;
    if (!waitUntil([&] { return std::filesystem::exists(socket) || !m_kwin->running(); }, 20s) || !m_kwin->running())
        return Error { "kwin_wayland did not start:\n" + log() };

    // The client, on two FIFOs held open here at both ends, so neither side's open waits.
    const std::string commands = m_runtimeDirectory + "/commands";
    const std::string answers = m_runtimeDirectory + "/answers";
    for (const std::string& fifo : { commands, answers })
        if (mkfifo(fifo.c_str(), 0600) != 0 || chown(fifo.c_str(), m_account.userId(), m_account.groupId()) != 0)
            return Error { "cannot make the FIFO '" + fifo + "'" };
    m_commands = open(commands.c_str(), O_RDWR | O_CLOEXEC);
    // Holding both ends also means that `read` sees no end of file when the client dies. A dead
    // client therefore shows as a timeout in `ask`, which is why `launch` checks `running()`
    // itself.
    m_answers = open(answers.c_str(), O_RDWR | O_CLOEXEC);
    ProgramLaunch clientRun = clientLaunch(client.value(), { commands, answers });
    clientRun.errorPath = m_runtimeDirectory + "/client.log";
    auto clientStarted = ProgramProcess::start(clientRun);
    if (!clientStarted)
        return clientStarted.error();
    m_client.emplace(std::move(clientStarted).value());
    // KWin may take a while to put ScreenShot2 on the bus.
    Result<ScreenImage> first = Error { "" };
    // A picture proves the whole chain at once: FIFOs, client, bus and KWin. Failed attempts are
    // repeated until the time is up, and `first` keeps the last error for the report.
    if (!waitUntil([&] { return (first = screenshot(m_outputs.front())) || !m_client->running(); }, 20s))
        return Error { "no screenshot from KWin: " + first.error().message + "\n" + log() };
    if (!m_client->running())
        return Error { "kwin_test_client ended: " + readFile(clientRun.errorPath) };

    const std::string swaybg = findOnPath("swaybg");
    if (swaybg.empty())
        return Error { "swaybg is not installed (scripts/setup.sh installs it)" };
    for (const KWinOutput& output : m_outputs) {
        ProgramLaunch background = clientLaunch(swaybg, { "-o", output.name, "-c", colourText(output.background) });
        background.errorPath = m_runtimeDirectory + "/swaybg-" + output.name + ".log";
        auto started = ProgramProcess::start(background);
        if (!started)
            return started.error();
        m_backgrounds.push_back(std::move(started).value());
    }
    return waitForBackgrounds();
}

// A started `swaybg` has not necessarily drawn yet, so this polls screenshots. The size is
// compared first, which keeps both corner reads inside the picture; for 800x600 these are (0, 0)
// and (799, 599).
Result<bool> KWinCompositor::waitForBackgrounds()
{
    for (const KWinOutput& output : m_outputs) {
        Result<ScreenImage> image = Error { "" };
        const auto shows = [&] {
            image = screenshot(output);
            return image && image.value().width == output.width && image.value().height == output.height
                && image.value().at(0, 0) == output.background
                && image.value().at(output.width - 1, output.height - 1) == output.background;
        };
        if (!waitUntil(shows, 10s))
            return Error { output.name + " does not show its background " + colourText(output.background) + ":\n" + log() };
    }
    return true;
}

// One command, one answer line: "ok" is success and any other text becomes the error. `command`
// must not contain a newline, or the client would see two commands and the answers would no longer
// pair up.
Result<bool> KWinCompositor::ask(const std::string& command)
{
    const std::string line = command + "\n";
    if (write(m_commands, line.data(), line.size()) != ssize_t(line.size()))
        return Error { "cannot send '" + command + "' to kwin_test_client" };
    // One deadline covers the whole answer, however many reads it takes; `left` shrinks with each
    // round.
    const auto giveUp = std::chrono::steady_clock::now() + 10s;
    for (;;) {
        // A read may bring part of a line or more than one. `m_pending` keeps the rest between
        // rounds and calls: from "ok\nab" the answer is "ok" and "ab" stays.
        if (const std::size_t end = m_pending.find('\n'); end != std::string::npos) {
            const std::string answer = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            if (answer == "ok")
                return true;
            return Error { command + ": " + answer };
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - std::chrono::steady_clock::now());
        pollfd waiting { m_answers, POLLIN, 0 };
        if (left.count() <= 0 || poll(&waiting, 1, int(left.count())) == 0)
            return Error { "kwin_test_client did not answer '" + command + "'" };
        char chunk[256];
        const ssize_t count = read(m_answers, chunk, sizeof chunk);
        if (count > 0)
            m_pending.append(chunk, std::size_t(count));
        else if (count < 0 && errno != EINTR)
            return Error { "cannot read kwin_test_client's answers" };
    }
}

Result<ScreenImage> KWinCompositor::screenshot(const KWinOutput& output)
{
    // A fresh number for every attempt, including failed ones, so a picture from an earlier
    // request is never read by mistake.
    const std::string path = m_runtimeDirectory + "/shot-" + std::to_string(++m_shots) + ".ppm";
    const auto taken = ask("shot " + output.name + " " + path);
    if (!taken)
        return taken.error();
    auto image = readPpm(path);
    std::filesystem::remove(path);
    return image;
}

// `x` and `y` count from the output's own corner, while the client is sent layout positions: (10,
// 20) on an output at x 800 goes out as "move 810 20".
Result<bool> KWinCompositor::pointTo(const KWinOutput& output, int x, int y)
{
    return ask("move " + std::to_string(output.x + x) + " " + std::to_string(output.y + y));
}

Result<bool> KWinCompositor::moveBy(double dx, double dy)
{
    return ask("moveby " + std::to_string(dx) + " " + std::to_string(dy));
}

Result<bool> KWinCompositor::click(std::uint32_t button)
{
    // Press and release are separate commands, 1 and 0, each answered before the next is sent. If
    // the press fails, no release follows.
    const auto pressed = ask("button " + std::to_string(button) + " 1");
    if (!pressed)
        return pressed;
    return ask("button " + std::to_string(button) + " 0");
}

Result<bool> KWinCompositor::pressKey(std::uint32_t code)
{
    return ask("key " + std::to_string(code));
}

// Reads the file anew on each call, so it includes whatever KWin has written up to now; `launch`
// adds it to its own errors.
std::string KWinCompositor::log() const
{
    return readFile(m_runtimeDirectory + "/compositor.log");
}

} // namespace ondessa::e2e
