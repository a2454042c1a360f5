#include "platform/backends/wayland/WaylandKWinScreenShot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using ondessa::platform::wayland::WaylandKWinScreenShot;

// A pipe whose ends close with the test.
struct Pipe {
    int ends[2] = { -1, -1 };
    Pipe() { EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0); }
    ~Pipe()
    {
        for (const int end : ends)
            if (end >= 0)
                close(end);
    }
    void closeWriteEnd()
    {
        close(ends[1]);
        ends[1] = -1;
    }
};

// KWin writes the picture into the pipe we hand it; a writer that holds its end open and sends
// nothing, or sends more than it described, must not hold the saver: the read gives up at its
// limit, and takes no more than the described size.
TEST(WaylandKWinScreenShot, ReadsThePictureAsDescribedAndGivesUpOnASilentWriter)
{
    {
        Pipe pipe;
        std::vector<std::uint8_t> bytes;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(WaylandKWinScreenShot::readPicture(pipe.ends[0], bytes, 16, 200ms));
        EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    }
    {
        Pipe pipe;
        const std::vector<std::uint8_t> sent(24, 0x5A);
        ASSERT_EQ(write(pipe.ends[1], sent.data(), sent.size()), 24);
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(WaylandKWinScreenShot::readPicture(pipe.ends[0], bytes, 16, 1s)) << "the writer still holds its end";
        EXPECT_EQ(bytes, std::vector<std::uint8_t>(16, 0x5A));
    }
    {
        Pipe pipe;
        ASSERT_EQ(write(pipe.ends[1], "abc", 3), 3);
        pipe.closeWriteEnd();
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(WaylandKWinScreenShot::readPicture(pipe.ends[0], bytes, 16, 1s));
        EXPECT_EQ(bytes.size(), 3u) << "cut short: the caller sees fewer bytes than described";
    }
}

} // namespace
