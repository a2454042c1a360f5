/*
 * Runs DesktopOpener against a fake xdg-open, a shell script that saves its arguments, working
 * directory and standard input to files. SetUp writes the script and puts it first on PATH, a test
 * calls open() and then awaitRecord(), which collects the files and waits for the child to be
 * gone, and TearDown puts PATH back. PATH and the count of children belong to the whole process,
 * so these tests cannot share it with others running at the same time.
 */
#include "platform/linux/DesktopOpener.h"
#include "tests/linux/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using ondessa::platform::linuxos::DesktopOpener;
using ondessa::tests::TemporaryDirectory;
namespace fs = std::filesystem;

namespace {

// What the fake opener saw: its arguments, working directory and standard input.
struct Record {
    std::vector<std::string> arguments;
    std::string workingDirectory;
    // What descriptor 0 pointed to, as a path, not anything read from it.
    std::string standardInput;
};

// Processes whose parent is this one (zombies included).
int childCount()
{
    int count = 0;
    const std::string self = std::to_string(getpid());
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        // Entries that are not processes have no such line, and a process may end between the
        // listing and the open; both are passed over.
        if (!stat || !std::getline(stat, text))
            continue;
        const auto nameEnd = text.rfind(')'); // the command name may hold spaces and parentheses
        if (nameEnd == std::string::npos)
            continue;
        // For "12 (a (b) c) S 34" this leaves " S 34": the state, then the parent's id.
        std::istringstream rest(text.substr(nameEnd + 1));
        std::string state;
        std::string parent;
        rest >> state >> parent;
        count += parent == self;
    }
    return count;
}

class DesktopOpenerTest : public testing::Test {
protected:
    void SetUp() override
    {
        const char* path = std::getenv("PATH");
        m_savedPath = path ? path : "";
        const fs::path bin = m_directory.path() / "bin";
        fs::create_directory(bin);
        fs::create_directory(m_directory.path() / "work");
        // Writes each argument followed by a NUL, then moves the record into place at once.
        std::ofstream script(bin / "xdg-open");
        // The NUL keeps arguments apart even when they contain line breaks. The directory and
        // input files are written before the move, so once the record exists all three are
        // complete.
        script << "#!/bin/sh\n"
               << "record='" << recordPath().string() << "'\n"
               << "for argument in \"$@\"; do printf '%s\\0' \"$argument\"; done > \"$record.arguments\"\n"
               << "pwd > \"$record.directory\"\n"
               << "readlink /proc/$$/fd/0 > \"$record.input\"\n"
               << "mv \"$record.arguments\" \"$record\"\n";
        // Closed before anything runs it: the buffered text has to reach the file, and Linux
        // refuses to execute a file still open for writing.
        script.close();
        fs::permissions(bin / "xdg-open", fs::perms::owner_all);
        // The fake comes first so that it hides an installed xdg-open; the system directories stay
        // because the script needs readlink and mv.
        setPath((bin.string() + ":/usr/bin:/bin").c_str());
    }
    void TearDown() override { setPath(m_savedPath.c_str()); }

    static void setPath(const char* path) { setenv("PATH", path, 1); }
    fs::path recordPath() const { return m_directory.path() / "record"; }

    // Waits for the fake opener's record, then for it to be reaped.
    std::optional<Record> awaitRecord()
    {
        // One limit of ten seconds covers both waits below.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!fs::exists(recordPath()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::ifstream file(recordPath(), std::ios::binary);
        if (!file)
            return std::nullopt;
        Record record;
        std::string argument;
        // Each NUL ends one argument, so empty arguments are kept and the last NUL adds no extra
        // entry.
        while (std::getline(file, argument, '\0'))
            record.arguments.push_back(argument);
        // Reads up to the first white space, so this relies on a temporary directory whose path
        // has none.
        std::ifstream(recordPath().string() + ".directory") >> record.workingDirectory;
        std::ifstream(recordPath().string() + ".input") >> record.standardInput;
        // Removed so that the next open() in the same test waits for its own record and does not
        // pick up this one.
        fs::remove(recordPath());
        // The record appears while the script is still finishing, so a child may remain for a
        // moment. Past the deadline the record is returned all the same, and the caller has to
        // check childCount() itself.
        while (childCount() > 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return record;
    }

    TemporaryDirectory m_directory;
    std::string m_savedPath;
    DesktopOpener m_opener { "someprogram" };
};

TEST_F(DesktopOpenerTest, PassesTheAddressAsTheOnlyArgumentAndLeavesNoZombie)
{
    const std::string address = "http://www.example.com/saver";
    EXPECT_EQ(m_opener.open("Open", address, "", "", 1), DesktopOpener::kStarted);
    const auto record = awaitRecord();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->arguments, std::vector<std::string> { address });
    EXPECT_EQ(record->standardInput, "/dev/null");
    EXPECT_EQ(childCount(), 0);
}

TEST_F(DesktopOpenerTest, OddCharactersArriveVerbatim)
{
    const fs::path marker = m_directory.path() / "work" / "pwned";
    const std::string target = marker.string();
    // Several of these would create the marker if a shell ever interpreted them, and the one with
    // a line break would write a file named "out" in the current directory. The last ends in a
    // byte that is not valid UTF-8.
    for (const std::string& address : std::vector<std::string> { "http://example.com/a b  c", "it's \"quoted\" \\back",
             "http://x/;touch " + target, "$(touch " + target + ")", "`touch " + target + "`",
             "line\nbreak|pipe&amp>out<in*?", "caf\xC3\xA9 \xFF" }) {
        EXPECT_EQ(m_opener.open("", address, "", "", 0), DesktopOpener::kStarted) << address;
        const auto record = awaitRecord();
        ASSERT_TRUE(record) << address;
        EXPECT_EQ(record->arguments, std::vector<std::string> { address });
    }
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_FALSE(fs::exists("out"));
}

TEST_F(DesktopOpenerTest, RunsInTheGivenDirectory)
{
    const fs::path work = m_directory.path() / "work";
    EXPECT_EQ(m_opener.open("open", "readme.txt", "", work.string(), 1), DesktopOpener::kStarted);
    const auto record = awaitRecord();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->workingDirectory, work.string());
    // A missing directory is reported by open() itself, so there is no record to wait for.
    EXPECT_EQ(m_opener.open("open", "readme.txt", "", (work / "missing").string(), 1), DesktopOpener::kPathNotFound);
}

TEST_F(DesktopOpenerTest, RefusesWhatItCannotOpen)
{
    struct Case {
        const char* verb;
        std::string file;
        int expected;
    };
    // Verbs other than open have no handler here. A leading dash would reach xdg-open as an
    // option, and a NUL would cut the argument short, "a\0b" arriving as "a"; the explicit length
    // of 3 keeps that NUL in the string.
    for (const Case& c : { Case { "Print", "http://example.com", DesktopOpener::kNoAssociation },
             Case { "edit", "notes.txt", DesktopOpener::kNoAssociation },
             Case { "Open", "--help", DesktopOpener::kFileNotFound },
             Case { "Open", "-", DesktopOpener::kFileNotFound },
             Case { "Open", "", DesktopOpener::kFileNotFound },
             Case { "Open", std::string("a\0b", 3), DesktopOpener::kFileNotFound } })
        EXPECT_EQ(m_opener.open(c.verb, c.file, "", "", 1), c.expected) << c.verb << " " << c.file;
    // Something that should not happen cannot be awaited, so an opener started by mistake gets a
    // moment to leave its record.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(recordPath())); // the opener never ran
}

TEST_F(DesktopOpenerTest, NoOpenerOnPathIsFileNotFoundAndSaidOnStderr)
{
    // Exists but holds no xdg-open. It also serves as the working directory, so the error can only
    // be about the missing program.
    const fs::path empty = m_directory.path() / "work";
    for (const std::string& path : { std::string(), empty.string() }) {
        setPath(path.c_str());
        testing::internal::CaptureStderr();
        EXPECT_EQ(m_opener.open("Open", "http://example.com", "", empty.string(), 1), DesktopOpener::kFileNotFound)
            << "PATH=" << path;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "someprogram: cannot open http://example.com: xdg-open is not installed\n");
    }
}

} // namespace
