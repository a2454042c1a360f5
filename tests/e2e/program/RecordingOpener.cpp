#include "tests/e2e/program/RecordingOpener.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace ondessa::e2e {

RecordingOpener::RecordingOpener()
    : m_directory(std::filesystem::temp_directory_path() / ("vantor1-opener-" + std::to_string(getpid())))
{
    std::filesystem::create_directories(m_directory);
    const std::filesystem::path script = m_directory / "xdg-open";
    // Written aside and renamed, so a reader never sees half a record.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << record().string() << ".part'\nmv '"
                          << record().string() << ".part' '" << record().string() << "'\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
}

RecordingOpener::~RecordingOpener()
{
    // With an error_code, remove_all reports a failed removal there instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_directory, ignored);
}

std::string RecordingOpener::pathEntry() const
{
    const char* path = std::getenv("PATH");
    return "PATH=" + m_directory.string() + ":" + (path ? path : "/usr/bin:/bin");
}

bool RecordingOpener::opened() const
{
    return std::filesystem::exists(record());
}

std::string RecordingOpener::arguments() const
{
    std::ifstream file(record());
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

} // namespace ondessa::e2e
