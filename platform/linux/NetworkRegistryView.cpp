#include "platform/linux/NetworkRegistryView.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <utility>
#include <vector>

namespace ondessa::platform::linuxos {

namespace {

constexpr std::string_view kRemoteAccessKey = "System\\CurrentControlSet\\Services\\RemoteAccess";
constexpr std::string_view kRemoteConnectionValue = "Remote Connection";

constexpr unsigned long kRouteUp = 0x0001; // RTF_UP
constexpr unsigned long kRouteReject = 0x0200; // RTF_REJECT: an unreachable route, not a way out

// Route tables of a machine with thousands of routes are still far below this.
constexpr std::size_t kMaximumLineLength = 4096;

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// True when `path` names the remote-access key or one of the keys that contain it.
bool isRemoteAccessKeyOrAncestor(std::string_view path)
{
    if (path.empty() || path.size() > kRemoteAccessKey.size())
        return false;
    if (!equalIgnoringCase(path, kRemoteAccessKey.substr(0, path.size())))
        return false;
    return path.size() == kRemoteAccessKey.size() || kRemoteAccessKey[path.size()] == '\\';
}

std::vector<std::string_view> fieldsOf(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t position = 0;
    while (position < line.size()) {
        while (position < line.size() && std::isspace(static_cast<unsigned char>(line[position])))
            ++position;
        const std::size_t start = position;
        while (position < line.size() && !std::isspace(static_cast<unsigned char>(line[position])))
            ++position;
        if (position > start)
            fields.push_back(line.substr(start, position - start));
    }
    return fields;
}

// A field of exactly `digits` hexadecimal digits (any count when zero).
std::optional<unsigned long> parseHex(std::string_view field, std::size_t digits = 0)
{
    if (field.empty() || (digits && field.size() != digits) || field.size() > 16)
        return std::nullopt;
    unsigned long value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value, 16);
    if (error != std::errc() || end != field.data() + field.size())
        return std::nullopt;
    return value;
}

bool isAllZeroHex(std::string_view field, std::size_t digits)
{
    return field.size() == digits && std::all_of(field.begin(), field.end(), [](char c) { return c == '0'; });
}

bool isUsable(unsigned long flags) { return (flags & kRouteUp) && !(flags & kRouteReject); }

// Calls `lineHandler` for each line of the file until it returns true; false when the file is
// missing, ends, or holds an absurd line.
template<typename Handler>
bool anyLine(const std::string& path, Handler lineHandler)
{
    std::ifstream stream(path);
    if (!stream)
        return false;
    std::string line;
    while (std::getline(stream, line)) {
        if (line.size() > kMaximumLineLength)
            return false;
        if (lineHandler(std::string_view(line)))
            return true;
    }
    return false;
}

// /proc/net/route: a header naming the columns, then one route per line with the
// destination, flags and mask in hexadecimal.
bool hasIpv4DefaultRoute(const std::string& path)
{
    std::optional<std::array<std::size_t, 3>> columns; // destination, flags, mask
    return anyLine(path, [&](std::string_view line) {
        const std::vector<std::string_view> fields = fieldsOf(line);
        if (!columns) {
            std::array<std::size_t, 3> found {};
            const std::array<std::string_view, 3> names { "Destination", "Flags", "Mask" };
            for (std::size_t n = 0; n < names.size(); ++n) {
                const auto at = std::find(fields.begin(), fields.end(), names[n]);
                if (at == fields.end())
                    return true; // not a route table: stop, finding nothing
                found[n] = std::size_t(at - fields.begin());
            }
            columns = found;
            return false;
        }
        const auto [destination, flags, mask] = *columns;
        if (fields.size() <= std::max({ destination, flags, mask }))
            return false;
        const auto flagBits = parseHex(fields[flags]);
        return isAllZeroHex(fields[destination], 8) && isAllZeroHex(fields[mask], 8) && flagBits
            && isUsable(*flagBits);
    }) && columns.has_value();
}

// /proc/net/ipv6_route: no header; destination (32 hex digits), its prefix length (2), source,
// source prefix length, next hop, metric, reference count, use count, flags, interface.
bool hasIpv6DefaultRoute(const std::string& path)
{
    return anyLine(path, [](std::string_view line) {
        const std::vector<std::string_view> fields = fieldsOf(line);
        if (fields.size() < 10)
            return false;
        const auto flagBits = parseHex(fields[8], 8);
        return isAllZeroHex(fields[0], 32) && isAllZeroHex(fields[1], 2) && flagBits && isUsable(*flagBits);
    });
}

} // namespace

NetworkRegistryView::NetworkRegistryView() : NetworkRegistryView("/proc/net/route", "/proc/net/ipv6_route") { }

NetworkRegistryView::NetworkRegistryView(std::string ipv4RoutePath, std::string ipv6RoutePath)
    : m_ipv4RoutePath(std::move(ipv4RoutePath))
    , m_ipv6RoutePath(std::move(ipv6RoutePath))
{
}

bool NetworkRegistryView::keyExists(RegistryRoot root, std::string_view path) const
{
    return root == RegistryRoot::LocalMachine && isRemoteAccessKeyOrAncestor(path);
}

std::optional<RegistryValue> NetworkRegistryView::value(RegistryRoot root, std::string_view path, std::string_view name) const
{
    if (root != RegistryRoot::LocalMachine || path.size() != kRemoteAccessKey.size()
        || !equalIgnoringCase(path, kRemoteAccessKey) || !equalIgnoringCase(name, kRemoteConnectionValue))
        return std::nullopt;
    const std::uint8_t connected = hasDefaultRoute() ? 1 : 0;
    return RegistryValue { kBinaryType, { connected, 0, 0, 0 } };
}

bool NetworkRegistryView::hasDefaultRoute() const
{
    return hasIpv4DefaultRoute(m_ipv4RoutePath) || hasIpv6DefaultRoute(m_ipv6RoutePath);
}

} // namespace ondessa::platform::linuxos
