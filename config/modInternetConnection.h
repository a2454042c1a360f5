#pragma once
// The connection probe: asks the system registry whether dial-up networking reports a
// connection that is up.

#include "platform/forms/VbTypes.h"

#include <cstdint>

namespace ondessa::modInternetConnection {

// Status of the module's most recent registry call: 0 for success, else a system error code.
extern std::int32_t RegResult;

// True when "Remote Connection" under the remote-access service's key reads non-zero;
// False when it reads zero or cannot be read.
forms::VbBoolean IsConnected();

} // namespace ondessa::modInternetConnection
