#pragma once
// The settings dialog: a small borderless window with the saver's title, a date line and a
// banner over a tiled background, and two buttons.

#include "platform/forms/Form.h"

namespace ondessa {

class frmConfig final : public forms::Form {
public:
    frmConfig();
};

} // namespace ondessa
