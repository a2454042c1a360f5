#pragma once
// The settings dialog as the program shows it on the headless display, run in this process:
// the pixels a real display's dialog must match.

#include "tests/e2e/program/ScreenImage.h"

namespace ondessa::e2e {

ScreenImage headlessDialogImage();

} // namespace ondessa::e2e
