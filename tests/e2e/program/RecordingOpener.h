#pragma once
// A stand-in for xdg-open, put first on the program's PATH, that writes its arguments (one a
// line) to a file instead of opening anything. Wine's browser launcher ends in xdg-open too, so
// the same stand-in records what the Windows build opens.

#include <filesystem>
#include <string>

namespace ondessa::e2e {

class RecordingOpener {
public:
    RecordingOpener();
    ~RecordingOpener();
    RecordingOpener(const RecordingOpener&) = delete;
    RecordingOpener& operator=(const RecordingOpener&) = delete;

    // "PATH=<stand-in folder>:<our PATH>", for the program's environment.
    std::string pathEntry() const;
    bool opened() const;
    std::string arguments() const;

private:
    std::filesystem::path record() const { return m_directory / "opened"; }
    std::filesystem::path m_directory;
};

} // namespace ondessa::e2e
