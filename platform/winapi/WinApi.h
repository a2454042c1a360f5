#pragma once
// The operating-system functions the program declares and calls by name, with their names,
// argument orders and result conventions, on every operating system alike. They work on the
// forms runtime's own handles (its device contexts and window handles); the backend behind the
// runtime reaches the real system (on Windows the real capture, registry, shell and cursor
// calls). So the program and its headless tests mean the same everywhere. Program code writes
// `using namespace ondessa::winapi;` and calls them as it would on Windows.
//
// This header declares its own types and never includes a system header.

#include <cstdint>

namespace ondessa::winapi {

using BOOL = int;
using LONG = std::int32_t;
using DWORD = std::uint32_t;
using BYTE = std::uint8_t;
using HWND = std::uint32_t; // the backend's window handle
using HDC = const void*; // a live device context of the forms runtime
using HKEY = std::uintptr_t;
using HINSTANCE = std::intptr_t; // ShellExecuteA's result: more than 32 on success
using LPCSTR = const char*;

constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr HWND kDesktopWindow = 0xFFFFFFFFu;

inline const HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline const HKEY HKEY_CURRENT_USER = 0x80000001u;
inline const HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
inline const HKEY HKEY_USERS = 0x80000003u;

constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_MORE_DATA = 234;

// Desktop capture and pixel copying
HWND GetDesktopWindow();
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop);

// Cursor visibility: returns the new display count; the cursor shows while it is 0 or more.
int ShowCursor(BOOL show);

// Registry, read-only, as much as the program uses
LONG RegOpenKeyA(HKEY root, LPCSTR subKey, HKEY* result);
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataSize);
LONG RegCloseKey(HKEY key);
int openRegistryKeyCount(); // keys opened and not yet closed; for tests

// The shell's document launcher
HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, int showCommand);

} // namespace ondessa::winapi
