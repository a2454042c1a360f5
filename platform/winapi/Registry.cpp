// Read-only registry calls over the backend's registry view.

#include "platform/winapi/WinApi.h"

#include "platform/forms/Runtime.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>

namespace ondessa::winapi {

namespace {

// What a handle stands for: a predefined root and the full backslash-separated path below it. An
// empty path is the root itself.
struct OpenKey {
    platform::RegistryRoot root;
    std::string path;
};

// The keys the program has opened and not closed yet. Their handles start well away from the
// predefined roots.
struct OpenKeys {
    std::map<HKEY, OpenKey> byHandle;
    HKEY nextHandle = 0x1000;
};

OpenKeys& openKeys()
{
    return forms::Runtime::current().layerState<OpenKeys>();
}

std::optional<platform::RegistryRoot> predefinedRoot(HKEY key)
{
    if (key == HKEY_CLASSES_ROOT) return platform::RegistryRoot::ClassesRoot;
    if (key == HKEY_CURRENT_USER) return platform::RegistryRoot::CurrentUser;
    if (key == HKEY_LOCAL_MACHINE) return platform::RegistryRoot::LocalMachine;
    if (key == HKEY_USERS) return platform::RegistryRoot::Users;
    return std::nullopt;
}

// Accepts predefined roots and opened handles alike, and gives nullopt for a handle that is
// unknown or already closed. The result is a copy, so it stays valid when the map changes.
std::optional<OpenKey> resolve(HKEY key)
{
    if (auto root = predefinedRoot(key))
        return OpenKey { *root, {} };
    const auto& keys = openKeys().byHandle;
    const auto it = keys.find(key);
    if (it == keys.end())
        return std::nullopt;
    return it->second;
}

} // namespace

LONG RegOpenKeyA(HKEY root, LPCSTR subKey, HKEY* result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    const auto parent = resolve(root);
    if (!parent)
        return ERROR_INVALID_HANDLE;
    // Opening `B` under a key opened as `A` gives the path `A\B`, so a stored path always starts
    // at its root.
    std::string path = parent->path;
    if (subKey && *subKey) {
        if (!path.empty())
            path += '\\';
        path += subKey;
    }
    const platform::RegistryView& registry = forms::Runtime::current().services().registry();
    // A root itself is opened without asking the registry.
    if (!path.empty() && !registry.keyExists(parent->root, path))
        return ERROR_FILE_NOT_FOUND;
    OpenKeys& keys = openKeys();
    // Opening the same key twice gives two handles, each to be closed separately. Numbers only
    // count up, so a closed handle is not handed out again soon.
    const HKEY handle = keys.nextHandle++;
    keys.byHandle.emplace(handle, OpenKey { parent->root, std::move(path) });
    *result = handle;
    return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataSize)
{
    if (reserved)
        return ERROR_INVALID_PARAMETER;
    if (data && !dataSize)
        return ERROR_INVALID_PARAMETER;
    const auto open = resolve(key);
    if (!open)
        return ERROR_INVALID_HANDLE;
    const platform::RegistryView& registry = forms::Runtime::current().services().registry();
    const auto value = registry.value(open->root, open->path, valueName ? valueName : "");
    if (!value)
        return ERROR_FILE_NOT_FOUND;
    // Written before the size check, so the caller learns the type even when the buffer is too
    // small.
    if (type)
        *type = value->type;
    const auto needed = DWORD(value->bytes.size());
    // Nothing is copied in part: a 4-byte buffer for a 10-byte value stays untouched and
    // `*dataSize` becomes 10.
    if (data && *dataSize < needed) {
        *dataSize = needed;
        return ERROR_MORE_DATA;
    }
    if (data)
        std::memcpy(data, value->bytes.data(), needed);
    // With null `data` this is a size query, which succeeds and reports the bytes needed.
    if (dataSize)
        *dataSize = needed;
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key)
{
    // Predefined roots are never in the map, so closing one succeeds and changes nothing.
    if (predefinedRoot(key))
        return ERROR_SUCCESS;
    return openKeys().byHandle.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

int openRegistryKeyCount()
{
    return int(openKeys().byHandle.size());
}

} // namespace ondessa::winapi
