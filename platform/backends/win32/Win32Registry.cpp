/*
 * Answers each query by opening the key afresh and closing it before returning, so no handle
 * outlives a call. A value is read in two steps, its size and then its data. Whatever goes wrong
 * on the way, the caller just gets false or nothing, without the cause.
 */
#include "platform/backends/win32/Win32Registry.h"

#include <windows.h>

#include <string>

namespace ondessa::platform::win32 {

namespace {

HKEY predefinedKey(RegistryRoot root)
{
    switch (root) {
    case RegistryRoot::ClassesRoot: return HKEY_CLASSES_ROOT;
    case RegistryRoot::CurrentUser: return HKEY_CURRENT_USER;
    case RegistryRoot::LocalMachine: return HKEY_LOCAL_MACHINE;
    case RegistryRoot::Users: return HKEY_USERS;
    }
    return HKEY_LOCAL_MACHINE;
}

// An open key, closed when it goes out of scope.
class OpenKey {
public:
    OpenKey(RegistryRoot root, std::string_view path)
    {
        // Copied because a string_view need not end in the zero the call relies on.
        const std::string subKey(path);
        // A key that exists but refuses KEY_READ counts as absent too.
        if (RegOpenKeyExA(predefinedKey(root), subKey.c_str(), 0, KEY_READ, &m_key) != ERROR_SUCCESS)
            m_key = nullptr;
    }
    ~OpenKey()
    {
        if (m_key)
            RegCloseKey(m_key);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;

    HKEY get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

} // namespace

bool Win32Registry::keyExists(RegistryRoot root, std::string_view path) const
{
    return OpenKey(root, path).get() != nullptr;
}

std::optional<RegistryValue> Win32Registry::value(RegistryRoot root, std::string_view path, std::string_view name) const
{
    const OpenKey key(root, path);
    if (!key.get())
        return std::nullopt;
    const std::string valueName(name);
    // The value may change between asking its size and reading it: ask again while it grows.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD type = 0;
        DWORD size = 0;
        if (RegQueryValueExA(key.get(), valueName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            return std::nullopt;
        RegistryValue value;
        value.bytes.resize(size);
        // Goes in as the buffer's capacity and comes back as the bytes stored.
        DWORD read = size;
        const LONG status = RegQueryValueExA(key.get(), valueName.c_str(), nullptr, &type,
            value.bytes.empty() ? nullptr : value.bytes.data(), &read);
        if (status == ERROR_MORE_DATA)
            continue;
        if (status != ERROR_SUCCESS)
            return std::nullopt;
        // Taken from the second query, so type and bytes belong to the same reading.
        value.type = type;
        // The value may also have shrunk: 10 bytes announced and 6 read leave 6.
        value.bytes.resize(read);
        return value;
    }
    return std::nullopt;
}

} // namespace ondessa::platform::win32
