#pragma once
// An in-memory registry that tests fill with any keys and bytes. Key paths and value names
// compare case-insensitively, as the system registry's do.

#include "platform/backend/RegistryView.h"

#include <map>
#include <set>
#include <string>

namespace ondessa::platform {

class MemoryRegistry final : public RegistryView {
public:
    void addKey(RegistryRoot root, std::string_view path);
    void setValue(RegistryRoot root, std::string_view path, std::string_view name, RegistryValue value);
    void removeValue(RegistryRoot root, std::string_view path, std::string_view name);

    bool keyExists(RegistryRoot root, std::string_view path) const override;
    std::optional<RegistryValue> value(RegistryRoot root, std::string_view path, std::string_view name) const override;

    // Reads of values so far, for tests that count them.
    int valueReads() const { return m_valueReads; }

private:
    using KeyId = std::pair<RegistryRoot, std::string>;
    static KeyId keyId(RegistryRoot root, std::string_view path);

    std::set<KeyId> m_keys;
    std::map<std::pair<KeyId, std::string>, RegistryValue> m_values;
    mutable int m_valueReads = 0;
};

} // namespace ondessa::platform
