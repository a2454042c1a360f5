#pragma once
// What the Wine end-to-end tests run and look for: the Windows build (its path is each test
// target's ONDESSA_WINDOWS_PROGRAM) and the saver window's title; the glass over the tests' white
// desktop reads as on Linux.

#include "tests/e2e/program/ScreenReads.h"

namespace ondessa::e2e {

inline constexpr const char* kProgram = ONDESSA_WINDOWS_PROGRAM;
inline constexpr const char* kSaverName = "Velora Screen Saver";

} // namespace ondessa::e2e
