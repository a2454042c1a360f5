#pragma once
// The registry as the program sees it on Linux: only the remote-access key it asks to learn
// whether the machine is online. HKEY_LOCAL_MACHINE\System\CurrentControlSet\Services\RemoteAccess
// (and the keys above it) exist; its value "Remote Connection" is a 4-byte
// REG_BINARY, 1 while the kernel has a usable default route (IPv4 or IPv6), else 0. Every other
// key and value is absent. Names compare case-insensitively, as on Windows. The routing tables
// are read on every query, since the connection can change while the program runs.

#include "platform/backend/RegistryView.h"

#include <optional>
#include <string>
#include <string_view>

namespace ondessa::platform::linuxos {

class NetworkRegistryView final : public RegistryView {
public:
    static constexpr std::uint32_t kBinaryType = 3; // REG_BINARY

    NetworkRegistryView();
    // Reads the given route tables instead of the kernel's (tests).
    NetworkRegistryView(std::string ipv4RoutePath, std::string ipv6RoutePath);

    bool keyExists(RegistryRoot root, std::string_view path) const override;
    std::optional<RegistryValue> value(RegistryRoot root, std::string_view path, std::string_view name) const override;

    // Whether either route table holds a default route that is up.
    bool hasDefaultRoute() const;

private:
    std::string m_ipv4RoutePath;
    std::string m_ipv6RoutePath;
};

} // namespace ondessa::platform::linuxos
