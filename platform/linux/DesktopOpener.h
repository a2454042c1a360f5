#pragma once
// Opens documents and addresses with the desktop's opener, xdg-open, the way the program's
// shell-execute call expects: started, not waited for, and answered with a shell-style code.
// The opener is spawned directly with its argument vector (never through a shell), so the
// address arrives verbatim whatever characters it holds.
//
// Each started opener is reaped by a small detached thread blocked in waitpid() on that one
// process: no zombie outlives it, no SIGCHLD disposition is touched, no other child's status
// is taken, and no fork() of a possibly multi-threaded process is needed.

#include <string>
#include <string_view>

namespace ondessa::platform::linuxos {

class DesktopOpener {
public:
    static constexpr int kStarted = 42;
    static constexpr int kFileNotFound = 2; // no opener on PATH, or a file we will not pass on
    static constexpr int kPathNotFound = 3; // the working directory does not exist
    static constexpr int kOutOfMemory = 8; // any other failure to start the opener
    static constexpr int kNoAssociation = 31; // a verb other than "open"

    // `programName` starts the line on stderr that says there is no xdg-open.
    explicit DesktopOpener(std::string programName) : m_programName(std::move(programName)) { }

    // `parameters` and `showCommand` are accepted and ignored: xdg-open takes neither. When
    // there is no xdg-open, one line on stderr says so.
    int open(std::string_view verb, std::string_view file, std::string_view parameters, std::string_view directory,
        int showCommand);

private:
    std::string m_programName;
};

} // namespace ondessa::platform::linuxos
