// The connection against a fake compositor: a Unix socket of the test's own that accepts the
// program and then never answers, hangs up, or sends a protocol error.

#include "platform/backends/wayland/WaylandConnection.h"
#include "platform/backends/wayland/WaylandOutputs.h"
#include "platform/backends/wayland/WaylandSeat.h"
#include "tests/linux/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace ondessa::platform;
using namespace ondessa::platform::wayland;
using ondessa::tests::TemporaryDirectory;

// Gives the seat the sink it must be built with, while matching no surface to a window and
// dropping every event, since these tests end before any input matters.
class NoWindows final : public WaylandSeat::Sink {
public:
    WindowHandle windowOf(wl_surface*) const override { return kNoWindow; }
    ondessa::graphics::Point windowPoint(WindowHandle, double, double) const override { return {}; }
    bool hidesCursor(WindowHandle) const override { return false; }
    void keyboardTaken(WindowHandle) override { }
    void post(Event) override { }
};

enum class Behaviour { Silent, HangsUp, ProtocolError };

// wl_display.error (event 0 of object 1) naming the registry (the first object a client makes), code 1, with `message`.
std::vector<std::uint32_t> protocolError(const std::string& message)
{
    // The wire length of a string counts its closing NUL, and the text is then padded to whole
    // 32-bit words: "invalid object 7" has 16 characters, so length is 17 and padded is 5.
    const std::uint32_t length = std::uint32_t(message.size() + 1);
    const std::uint32_t padded = (length + 3) / 4;
    std::vector<std::uint32_t> words { 1, 0, 2, 1, length };
    // The zero fill supplies both the closing NUL and the padding, so only the characters are
    // copied in.
    words.resize(words.size() + padded, 0);
    std::memcpy(&words[5], message.data(), message.size());
    // The size in bytes goes in the upper half and the event number, 0, in the lower. It is set
    // last because it covers the whole message: 10 words give 40 bytes here.
    words[1] = std::uint32_t(words.size() * 4) << 16;
    return words;
}

class FakeCompositor {
public:
    FakeCompositor(const std::string& path, Behaviour behaviour) : m_behaviour(behaviour)
    {
        m_listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(m_listener, 4) != 0)
            ADD_FAILURE() << "cannot listen on " << path;
        // Started only once the socket listens; a client may connect before serve() accepts, as
        // the kernel queues it.
        m_thread = std::thread([this] { serve(); });
    }
    ~FakeCompositor()
    {
        // Must come before the join, as serve() leaves its loops on this flag. The listener is
        // closed only after the thread has stopped using it.
        m_stop = true;
        m_thread.join();
        close(m_listener);
    }

private:
    void serve()
    {
        pollfd waiting { m_listener, POLLIN, 0 };
        // A poll that times out returns 0, so the flag is looked at about every 50 ms and a test
        // that never connects can still end.
        while (!m_stop && poll(&waiting, 1, 50) == 0) { }
        if (m_stop)
            return;
        const int client = accept(m_listener, nullptr, nullptr);
        if (m_behaviour == Behaviour::ProtocolError) {
            const auto words = protocolError("invalid object 7");
            (void)!write(client, words.data(), words.size() * 4);
        }
        // The silent and the failing compositor keep the socket open and discard requests until
        // the client closes or the test ends; hanging up goes straight to the close.
        if (m_behaviour != Behaviour::HangsUp) {
            pollfd reading { client, POLLIN, 0 };
            char ignored[4096];
            while (!m_stop)
                if (poll(&reading, 1, 50) > 0 && read(client, ignored, sizeof ignored) <= 0)
                    break;
        }
        close(client);
    }

    Behaviour m_behaviour;
    int m_listener = -1;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

struct FaultCase {
    const char* name;
    Behaviour behaviour;
    const char* says;
};

class WaylandConnectionFaultTest : public ::testing::TestWithParam<FaultCase> { };

TEST_P(WaylandConnectionFaultTest, StartFailsSayingWhy)
{
    TemporaryDirectory directory;
    const std::string path = (directory.path() / "wayland-fake").string();
    // Declared before the connection, so it listens before connect() and is destroyed after the
    // connection.
    FakeCompositor compositor(path, GetParam().behaviour);
    auto connected = WaylandConnection::connect(path.c_str());
    ASSERT_TRUE(connected) << connected.error().message;
    WaylandConnection& connection = *connected.value();
    WaylandOutputs outputs;
    NoWindows windows;
    WaylandSeat seat(windows);
    std::string error;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(connection.start(outputs, seat, error));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the library spoke for itself";
    EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

// The registry's id 2 and code 1 in the last text are the words protocolError() puts in the
// message.
INSTANTIATE_TEST_SUITE_P(Compositors, WaylandConnectionFaultTest,
    ::testing::Values(FaultCase { "NeverAnswers", Behaviour::Silent, "did not answer within 3 seconds" },
        FaultCase { "HangsUp", Behaviour::HangsUp, "lost the connection to the Wayland display" },
        FaultCase { "SendsAProtocolError", Behaviour::ProtocolError, "protocol error: wl_registry@2: error 1: invalid object 7" }),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
