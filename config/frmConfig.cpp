/*
 * Builds the settings dialog from fixed definitions and reacts to its two buttons. Painting covers
 * the background with copies of the picture held by a hidden picture box. The web-site button
 * first asks the connection probe, then either launches the address through the shell or shows a
 * message; the OK button ends the program.
 */
#include "config/frmConfig.h"

#include "assets/Assets.h"
#include "assets/ProductInfo.h"
#include "config/LaunchApp.h"
#include "config/modInternetConnection.h"
#include "platform/forms/MessageBox.h"
#include "platform/forms/Vb.h"

#include <string>

namespace ondessa {

using namespace forms;

namespace {

// Colours hold red in the lowest byte, then green, then blue: 0x00FFC0FF is red FF, green C0, blue
// FF.
constexpr VbColor kPink = 0x00FFC0FF;
constexpr VbColor kRed = 0x000000FF;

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

// Order matters: the position in this vector decides which lblLabels element gets which line.
std::vector<LabelDefinition> titleLines()
{
    return {
        { .placement = { 840, 240, 3855, 255 }, .caption = "Ondessa Screen Saver", .foreColor = kRed,
            .backStyle = BackStyle::Transparent, .font = { "Arial", 11.25f, 400, true, 0 }, .tabIndex = 1 },
        { .placement = { 840, 600, 3015, 255 }, .caption = "12 April 1999", .foreColor = kRed,
            .backStyle = BackStyle::Transparent, .font = { "Arial", 9.0f, 400, false, 0 }, .tabIndex = 2 },
    };
}

} // namespace

// The click handlers capture `this`, so the form must stay at one address while its buttons live.
frmConfig::frmConfig()
    : Form(configWindow())
    , Command2(*this, "Command2",
          { .placement = { 120, 1560, 3735, 315 }, .caption = "Web Site : " + std::string(assets::kMakerWebAddress),
              .style = ButtonStyle::Graphical, .backColor = kPink, .tabIndex = 4 },
          [this] { Command2_Click(); })
    , Command1(*this, "Command1",
          { .placement = { 3960, 1560, 915, 315 }, .caption = "OK", .style = ButtonStyle::Graphical, .backColor = kPink, .tabIndex = 0 },
          [this] { Command1_Click(); })
    , Picture1(*this, "Picture1",
          { .placement = { 0, 0, 615, 855 }, .picture = assets::tilePictureBlock(), .visible = false,
              .border = ControlBorder::None, .backColor = 0x80000005, .foreColor = 0x80000008, .tabIndex = 3 })
    , Label1(*this, "Label1",
          { .placement = { 120, 1200, 4695, 255 },
              .caption = std::string(16, ' ') + "More Celebrities Screen Savers available at :",
              .backColor = 0x008080FF, .foreColor = 0x00FFFFFF, .tabIndex = 5 })
    , lblLabels(*this, "lblLabels", titleLines())
{
}

void frmConfig::Form_Paint()
{
    // Picture1 is never shown itself; it only supplies the tile and its size.
    TileBitmap(DefaultInstance<frmConfig>(), Picture1);
}

void frmConfig::Command1_Click()
{
    End();
}

void frmConfig::Command2_Click()
{
    // IsConnected() returns just True or False, so comparing with True is exact.
    if (modInternetConnection::IsConnected() == True) {
        LaunchApp launcher;
        // Each {} is an absent optional, not an empty text, so the verb becomes "Open"; the 3
        // replaces the default show command 1.
        launcher.Launch(*this, std::string(assets::kMakerWebAddress), {}, {}, {}, 3);
    } else {
        MsgBox("You must establish an Internet connection first", vbOKOnly, "Visiting Quillet web page");
    }
}

} // namespace ondessa
