#pragma once
// The real registry, read-only: keys opened with RegOpenKeyExA for reading, values read whole
// with their real type and size, so the system-call layer applies its own size rules to them.

#include "platform/backend/RegistryView.h"

namespace ondessa::platform::win32 {

class Win32Registry final : public RegistryView {
public:
    bool keyExists(RegistryRoot root, std::string_view path) const override;
    std::optional<RegistryValue> value(RegistryRoot root, std::string_view path, std::string_view name) const override;
};

} // namespace ondessa::platform::win32
