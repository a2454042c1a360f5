#include "config/frmConfig.h"

#include "assets/Assets.h"

namespace ondessa {

using namespace forms;

namespace {
FormDefinition configWindow()
{
    return {
        .caption = "Tarnik ScreenSaver",
        .borderStyle = BorderStyle::None,
        .showInTaskbar = false,
        .icon = assets::iconBlock(),
        .client = { 2265, 2805, 5010, 1995 },
        .fillColor = 0x00404040,
    };
}
} // namespace

frmConfig::frmConfig()
    : Form(configWindow())
{
}

} // namespace ondessa
