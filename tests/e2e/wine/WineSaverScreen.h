#pragma once
// What the Wine end-to-end tests run and look for: the Windows build (its path is each test
// target's ONDESSA_WINDOWS_PROGRAM), the saver window's title, and its glass over the tests'
// white desktop.

#include <cstdint>

namespace ondessa::e2e {

inline constexpr const char* kProgram = ONDESSA_WINDOWS_PROGRAM;
inline constexpr const char* kSaverName = "Velora Screen Saver";
inline constexpr std::uint32_t kWhite = 0xFFFFFF;
inline constexpr std::uint32_t kTint = 0xAAD2FA; // white through the saver's glass

} // namespace ondessa::e2e
