#pragma once
// Thrown by a backend when the display cannot be used the way the program must use it: no
// display to open, or the keyboard and pointer held by another program when the saver would
// cover the screen. The runtime ends the program with the message and a failure status; the
// thrower has shown nothing and left the display as it found it.

#include <stdexcept>

namespace ondessa::platform {

class DisplayFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace ondessa::platform
