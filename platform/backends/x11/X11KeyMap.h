#pragma once
// Key codes from X keysyms: the program's key handlers expect the Windows virtual-key numbering
// (letters and digits as upper-case ASCII, Return 13, arrows 37-40, F1 112, ...).

namespace ondessa::platform::x11 {

// The virtual-key code of `keySym` (an X KeySym), or 0 for a key without one.
int virtualKeyFromKeySym(unsigned long keySym);

} // namespace ondessa::platform::x11
