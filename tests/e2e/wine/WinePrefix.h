#pragma once
// A private Wine installation for one test run: its own prefix and temporary folder, Mono and
// Gecko left out, booted once against the test's X server, and its wine server stopped (ours
// alone, never anyone else's) and the folder removed when this object goes away.

#include "platform/core/Result.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace ondessa::e2e {

class WinePrefix {
public:
    // Creates and boots a prefix whose programs show on `displayName`.
    static Result<WinePrefix> boot(const std::string& displayName);

    WinePrefix(WinePrefix&& other) noexcept;
    WinePrefix& operator=(WinePrefix&&) = delete;
    WinePrefix(const WinePrefix&) = delete;
    WinePrefix& operator=(const WinePrefix&) = delete;
    ~WinePrefix();

    // NAME=value entries that put a program into this prefix.
    const std::vector<std::string>& environment() const { return m_environment; }
    // The process id of this prefix's wineserver, or -1 when none runs.
    pid_t serverProcess() const;
    // Runs a Wine command (`reg add ...`) in the prefix and waits for it; its exit status.
    Result<int> run(const std::vector<std::string>& arguments) const;

private:
    WinePrefix(std::string directory, std::vector<std::string> environment);
    void stopServer() const;

    std::string m_directory;
    std::vector<std::string> m_environment;
};

} // namespace ondessa::e2e
