#pragma once
// A read-only view of the system registry, as much of it as the program reads.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace ondessa::platform {

// A registry value as the system stores it.
struct RegistryValue {
    std::uint32_t type = 0;
    std::vector<std::uint8_t> bytes;
};

enum class RegistryRoot { ClassesRoot, CurrentUser, LocalMachine, Users };

class RegistryView {
public:
    virtual ~RegistryView() = default;
    virtual bool keyExists(RegistryRoot root, std::string_view path) const = 0;
    virtual std::optional<RegistryValue> value(RegistryRoot root, std::string_view path, std::string_view name) const = 0;
};

} // namespace ondessa::platform
