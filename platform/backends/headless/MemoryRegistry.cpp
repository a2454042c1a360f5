/*
 * Keys and values live in separate containers, both indexed by root and lower-cased path, so
 * removing a value leaves its key in place. Lookups match only because writers and readers fold
 * names the same way.
 */
#include "platform/backends/headless/MemoryRegistry.h"

#include <algorithm>
#include <cctype>

namespace ondessa::platform {

namespace {
std::string folded(std::string_view text)
{
    std::string result(text);
    // Taking unsigned char matters: tolower is undefined for negative values other than EOF.
    std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return result;
}
} // namespace

MemoryRegistry::KeyId MemoryRegistry::keyId(RegistryRoot root, std::string_view path)
{
    return { root, folded(path) };
}

void MemoryRegistry::addKey(RegistryRoot root, std::string_view path)
{
    m_keys.insert(keyId(root, path));
}

void MemoryRegistry::setValue(RegistryRoot root, std::string_view path, std::string_view name, RegistryValue value)
{
    // Adds this key but not its parents: a value under A\B creates a\b, not a.
    addKey(root, path);
    m_values[{ keyId(root, path), folded(name) }] = std::move(value);
}

void MemoryRegistry::removeValue(RegistryRoot root, std::string_view path, std::string_view name)
{
    m_values.erase({ keyId(root, path), folded(name) });
}

bool MemoryRegistry::keyExists(RegistryRoot root, std::string_view path) const
{
    return m_keys.contains(keyId(root, path));
}

std::optional<RegistryValue> MemoryRegistry::value(RegistryRoot root, std::string_view path, std::string_view name) const
{
    // Counted before the lookup, so misses count too.
    ++m_valueReads;
    const auto it = m_values.find({ keyId(root, path), folded(name) });
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}

} // namespace ondessa::platform
