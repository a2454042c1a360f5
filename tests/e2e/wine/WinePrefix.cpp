/*
 * Builds a throwaway Wine prefix in a fresh temporary folder, runs commands in it and tears it
 * down. The boot step makes the folder and the environment list, and every later wine or
 * wineserver start reuses that list, which ties it to this prefix. The object owns the folder: its
 * destructor stops the server first, then deletes the files.
 */
#include "tests/e2e/wine/WinePrefix.h"

#include "tests/e2e/program/ProgramProcess.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace ondessa::e2e {

namespace {

using namespace std::chrono_literals;

// A cold prefix takes some seconds to build; a run in a booted one, a fraction of a second.
constexpr auto kBootTimeout = 120s;
constexpr auto kCommandTimeout = 60s;

Result<int> runWine(const std::string& displayName, const std::vector<std::string>& environment,
    const std::vector<std::string>& arguments, std::chrono::milliseconds timeout)
{
    auto started = ProgramProcess::start({ findOnPath("wine"), arguments, displayName, "/dev/null", environment });
    if (!started)
        return started.error();
    const std::optional<int> status = started.value().waitForExit(timeout);
    // The message reads the first argument, so callers must pass at least one.
    if (!status)
        return Error { "wine " + arguments.front() + " did not finish in time" };
    return *status;
}

} // namespace

Result<WinePrefix> WinePrefix::boot(const std::string& displayName)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "vantor1-wine-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so the string holds the real folder name only after
    // this call.
    if (!mkdtemp(pattern.data()))
        return Error { "cannot make a folder for the Wine prefix" };
    const std::string directory = pattern;
    std::filesystem::create_directories(directory + "/tmp");
    // WINEPREFIX must stay first: serverProcess() takes the front entry as the text to search for.
    std::vector<std::string> environment {
        "WINEPREFIX=" + directory + "/prefix",
        "TMPDIR=" + directory + "/tmp",
        "WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d",
        "WINEDEBUG=-all",
    };
    // Built before wineboot runs, so that either error return below destroys it and so stops the
    // server and removes the folder.
    WinePrefix prefix(directory, environment);
    auto booted = runWine(displayName, environment, { "wineboot", "-i" }, kBootTimeout);
    if (!booted)
        return booted.error();
    if (booted.value() != 0)
        return Error { "wineboot failed with status " + std::to_string(booted.value()) };
    return prefix;
}

WinePrefix::WinePrefix(std::string directory, std::vector<std::string> environment)
    : m_directory(std::move(directory))
    , m_environment(std::move(environment))
{
}

WinePrefix::WinePrefix(WinePrefix&& other) noexcept
    : m_directory(std::move(other.m_directory))
    , m_environment(std::move(other.m_environment))
{
    // A moved-from string may still hold text; emptied, it tells the destructor that the folder
    // now belongs to the new object.
    other.m_directory.clear();
}

WinePrefix::~WinePrefix()
{
    if (m_directory.empty())
        return;
    stopServer();
    std::error_code ignored;
    // The error_code overload reports failure without throwing out of the destructor.
    std::filesystem::remove_all(m_directory, ignored);
}

Result<int> WinePrefix::run(const std::vector<std::string>& arguments) const
{
    return runWine("", m_environment, arguments, kCommandTimeout);
}

pid_t WinePrefix::serverProcess() const
{
    // The server of a prefix is the wineserver process started with that WINEPREFIX.
    const std::string ours = m_environment.front() + '\0'; // "WINEPREFIX=..."
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream command(entry.path() / "comm");
        std::string comm;
        std::getline(command, comm);
        // A prefix match, so a name such as "wineserver64" counts too.
        if (comm.rfind("wineserver", 0) != 0)
            continue;
        std::ifstream environ(entry.path() / "environ");
        // An environ that cannot be read, as for another user's process, gives an empty string and
        // matches nothing.
        const std::string variables((std::istreambuf_iterator<char>(environ)), std::istreambuf_iterator<char>());
        // Entries in environ end with a NUL. Matching from the start or after a NUL, up to the
        // closing NUL, compares a whole entry: ".../prefix" does not match ".../prefix2".
        if (variables.rfind(ours, 0) == 0 || variables.find('\0' + ours) != std::string::npos)
            return pid_t(std::stol(name));
    }
    return -1;
}

void WinePrefix::stopServer() const
{
    // `wineserver -k` with our WINEPREFIX stops only the server of this prefix.
    auto started = ProgramProcess::start({ findOnPath("wineserver"), { "-k" }, "", "/dev/null", m_environment });
    if (started)
        started.value().waitForExit(20s);
}

} // namespace ondessa::e2e
