/*
 * Checks a registry view that answers a single value, whether the machine has a remote connection,
 * from Linux's IPv4 and IPv6 route tables. The table-driven tests write route files in the
 * kernel's text layout, build a view on their paths and compare the four bytes it returns. Other
 * tests check that the files are read again at each query, which keys and names exist, and that
 * the default paths give a well-formed answer on the machine at hand.
 */
#include "platform/linux/NetworkRegistryView.h"
#include "tests/linux/TemporaryDirectory.h"

#include "tests/support/TestCaseName.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

using ondessa::platform::RegistryRoot;
using ondessa::platform::RegistryValue;
using ondessa::platform::linuxos::NetworkRegistryView;
using ondessa::tests::TemporaryDirectory;

namespace {

using ondessa::testing_support::caseName;

constexpr const char* kKey = "System\\CurrentControlSet\\Services\\RemoteAccess";
constexpr const char* kValue = "Remote Connection";

// The view has to cope with the padding in this line, a space after Gateway and two tabs after
// Mask.
const std::string kIpv4Header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
// Addresses and masks are hexadecimal with the bytes reversed, as a little-endian kernel prints
// them: the mask 00FFFFFF is 255.255.255.0.
std::string ipv4Route(const char* destination, const char* flags, const char* mask)
{
    return std::string("eth0\t") + destination + "\t010200C0\t" + flags + "\t0\t0\t0\t" + mask + "\t0\t0\t0\n";
}
// This table has no header line and separates its fields with spaces. The prefix length is
// hexadecimal, so "40" means 64 bits and "00" matches every address.
std::string ipv6Route(const char* destination, const char* prefix, const char* flags, const char* device)
{
    return std::string(destination) + " " + prefix + " 00000000000000000000000000000000 00 "
        + "fd000000000000000000000000000001 00000400 00000002 00000000 " + flags + " " + device + "\n";
}
constexpr const char* kZero128 = "00000000000000000000000000000000";

struct RouteCase {
    const char* label;
    std::optional<std::string> ipv4; // empty: no such file
    std::optional<std::string> ipv6;
    bool connected;
};

// GoogleTest finds this by argument type and shows the label in its output; without it a case
// would be printed as raw bytes.
void PrintTo(const RouteCase& c, std::ostream* out) { *out << c.label; }

class RouteTables : public testing::TestWithParam<RouteCase> {
protected:
    // Returns the path even when it writes nothing, so an absent optional gives the view a missing
    // file and an empty string gives it an empty one. The stream is a temporary, closed at the end
    // of its statement, so the content is on disk before the view reads it.
    std::string place(const char* name, const std::optional<std::string>& content)
    {
        const std::string path = (m_directory.path() / name).string();
        if (content)
            std::ofstream(path, std::ios::binary) << *content;
        return path;
    }
    TemporaryDirectory m_directory;
};

TEST_P(RouteTables, RemoteConnectionTellsWhetherADefaultRouteIsUp)
{
    const RouteCase& c = GetParam();
    const NetworkRegistryView view(place("route", c.ipv4), place("ipv6_route", c.ipv6));
    const auto value = view.value(RegistryRoot::LocalMachine, kKey, kValue);
    // The value has to exist in every case; having no connection is a zero in it, not its absence.
    ASSERT_TRUE(value) << c.label;
    EXPECT_EQ(value->type, NetworkRegistryView::kBinaryType);
    // The answer is 1 or 0 as a 32-bit number, lowest byte first.
    EXPECT_EQ(value->bytes, (std::vector<std::uint8_t> { std::uint8_t(c.connected ? 1 : 0), 0, 0, 0 })) << c.label;
}

// A default route needs an all-zero destination and an all-zero mask or prefix, and its flags
// decide whether it counts. 0003 contains the up bit 0001 and 0002 does not; 0201 is up but also
// carries the reject bit 0200, so it is refused. One usable route in either table is enough. The
// first IPv4 line never counts as a route, hence "no header" is false, and a line without its mask
// column or with a malformed number is not accepted either.
INSTANTIATE_TEST_SUITE_P(Table, RouteTables,
    testing::Values(
        RouteCase { "default route up", kIpv4Header + ipv4Route("000200C0", "0001", "00FFFFFF") + ipv4Route("00000000", "0003", "00000000"), std::nullopt, true },
        RouteCase { "default route down", kIpv4Header + ipv4Route("00000000", "0002", "00000000"), std::nullopt, false },
        RouteCase { "default route rejected", kIpv4Header + ipv4Route("00000000", "0201", "00000000"), std::nullopt, false },
        RouteCase { "only a LAN route", kIpv4Header + ipv4Route("000200C0", "0001", "00FFFFFF"), std::nullopt, false },
        RouteCase { "zero destination, non-zero mask", kIpv4Header + ipv4Route("00000000", "0001", "000000FF"), std::nullopt, false },
        RouteCase { "header only", kIpv4Header, std::nullopt, false },
        RouteCase { "empty", std::string(), std::string(), false },
        RouteCase { "no header", ipv4Route("00000000", "0003", "00000000"), std::nullopt, false },
        RouteCase { "garbage", std::string("\x01\xFFroute\0\0 00000000 zz\n\n\t", 24) + std::string(10000, 'x'), std::string(5000, '\n'), false },
        RouteCase { "short line", kIpv4Header + "eth0\t00000000\t010200C0\t0003\n", std::nullopt, false },
        RouteCase { "bad hex flags", kIpv4Header + ipv4Route("00000000", "00g3", "00000000"), std::nullopt, false },
        RouteCase { "missing files", std::nullopt, std::nullopt, false },
        RouteCase { "ipv6 default route up", std::nullopt, ipv6Route(kZero128, "00", "00000003", "eth0"), true },
        RouteCase { "ipv6 unreachable default on lo",
            kIpv4Header, ipv6Route(kZero128, "00", "00200200", "lo") + ipv6Route("fe800000000000000000000000000000", "40", "00000001", "eth0"), false },
        RouteCase { "ipv6 prefix route only", std::nullopt, ipv6Route("fd000000000000000000000000000000", "40", "00000001", "eth0"), false },
        RouteCase { "ipv6 short destination", std::nullopt, ipv6Route("0000", "00", "00000001", "eth0"), false }),
    [](const auto& test) { return caseName(test.param.label); });

TEST(NetworkRegistryView, ReadsTheRouteTableAfreshEachTime)
{
    TemporaryDirectory directory;
    const std::string path = (directory.path() / "route").string();
    // Built before the route file exists, so neither answer below can come from something read at
    // construction.
    const NetworkRegistryView view(path, (directory.path() / "none").string());
    std::ofstream(path) << kIpv4Header << ipv4Route("00000000", "0003", "00000000");
    EXPECT_EQ(view.value(RegistryRoot::LocalMachine, kKey, kValue)->bytes[0], 1);
    // Opening the file again truncates it, which removes the default route.
    std::ofstream(path) << kIpv4Header;
    EXPECT_EQ(view.value(RegistryRoot::LocalMachine, kKey, kValue)->bytes[0], 0);
}

TEST(NetworkRegistryView, OnlyTheRemoteAccessKeyAndItsValueExist)
{
    // Neither file exists, which shows that the keys do not depend on the route tables.
    const NetworkRegistryView view("/nonexistent/route", "/nonexistent/ipv6_route");
    struct KeyCase {
        RegistryRoot root;
        const char* path;
        bool exists;
    };
    // Paths are compared one whole component at a time, ignoring case, and each parent of the key
    // exists too. "CurrentControl" is only the start of a component and so is no key, and a
    // forward slash does not separate components.
    for (const KeyCase& c : { KeyCase { RegistryRoot::LocalMachine, kKey, true },
             KeyCase { RegistryRoot::LocalMachine, "SYSTEM\\currentcontrolset\\SERVICES\\remoteaccess", true },
             KeyCase { RegistryRoot::LocalMachine, "System\\CurrentControlSet", true },
             KeyCase { RegistryRoot::LocalMachine, "System", true },
             KeyCase { RegistryRoot::LocalMachine, "System\\CurrentControl", false },
             KeyCase { RegistryRoot::LocalMachine, "System\\CurrentControlSet\\Services\\RemoteAccessX", false },
             KeyCase { RegistryRoot::LocalMachine, "System\\CurrentControlSet\\Services\\RemoteAccess\\Sub", false },
             KeyCase { RegistryRoot::LocalMachine, "System/CurrentControlSet/Services/RemoteAccess", false },
             KeyCase { RegistryRoot::LocalMachine, "Software\\Microsoft", false },
             KeyCase { RegistryRoot::LocalMachine, "", false },
             KeyCase { RegistryRoot::CurrentUser, kKey, false } })
        EXPECT_EQ(view.keyExists(c.root, c.path), c.exists) << c.path;

    // Value names ignore case as well but must match in full, and a parent key exists without
    // holding the value.
    EXPECT_TRUE(view.value(RegistryRoot::LocalMachine, "system\\currentcontrolset\\services\\REMOTEACCESS", "remote connection"));
    EXPECT_FALSE(view.value(RegistryRoot::LocalMachine, kKey, "Remote"));
    EXPECT_FALSE(view.value(RegistryRoot::LocalMachine, kKey, ""));
    EXPECT_FALSE(view.value(RegistryRoot::LocalMachine, "System", kValue));
    EXPECT_FALSE(view.value(RegistryRoot::Users, kKey, kValue));
}

TEST(NetworkRegistryView, ReadsThisMachinesRouteTables)
{
    // Uses the default paths. The answer depends on the machine, so only its form is checked: four
    // bytes, the first of them 0 or 1.
    const NetworkRegistryView view;
    const auto value = view.value(RegistryRoot::LocalMachine, kKey, kValue);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->bytes.size(), 4u);
    EXPECT_LE(value->bytes[0], 1);
}

} // namespace
