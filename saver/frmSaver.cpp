#include "saver/frmSaver.h"

#include "assets/Assets.h"
#include "platform/forms/Vb.h"
#include "platform/winapi/WinApi.h"

#include <cmath>
#include <vector>

namespace ondessa {

using namespace forms;
using namespace winapi;

namespace {

FormDefinition saverWindow()
{
    return {
        .caption = "Velora Screen Saver",
        .borderStyle = BorderStyle::None,
        .showInTaskbar = false,
        .icon = assets::iconBlock(),
        .client = { 0, 0, 5865, 4620 },
        .startUpPosition = StartUpPosition::WindowsDefault,
        .fillColor = 0x00FFFFFF,
    };
}

// The nine pictures sit invisible on the design surface; only their pictures are used.
std::vector<ImageDefinition> saverPictures()
{
    std::vector<ImageDefinition> pictures;
    for (int index = 0; index < 9; ++index) {
        const Placement placement = index == 0
            ? Placement { 0, 0, 3200, 4600 }
            : Placement { index % 2 ? 4320.0f : 5040.0f, 600.0f + float((index - 1) / 2) * 960.0f, 690, 945 };
        pictures.push_back({ .placement = placement, .picture = assets::saverPictureBlock(index), .visible = false, .stretch = true });
    }
    return pictures;
}

constexpr VbColor kGlassTint = 0x00FAD2AA; // red 170, green 210, blue 250

} // namespace

frmSaver::frmSaver()
    : Form(saverWindow())
    , Timer1(*this, "Timer1", { .interval = 30000 }, [this] { Timer1_Timer(); })
    , imgPicture(*this, "imgPicture", saverPictures())
{
}

void frmSaver::Form_Load()
{
    StopRequested = False;
    setWindowState(WindowState::Maximized);
    ShowCursor(0);
    MakeTranslucent(*this);
    Show();
    ResetBounce();
    do {
        MoveBounce();
    } while (StopRequested != True);
    ShowCursor(1);
    End();
}

void frmSaver::Form_MouseDown(std::int16_t, std::int16_t, float, float)
{
    StopSaver();
}

void frmSaver::Form_MouseMove(std::int16_t, std::int16_t, float x, float y)
{
    if (LastX == 0 || LastY == 0) {
        LastX = CLng(x);
        LastY = CLng(y);
    }
    const float dx = std::abs(float(LastX) - x);
    const float dy = std::abs(float(LastY) - y);
    if (dx > 2 * Screen.TwipsPerPixelX() || dy > 2 * Screen.TwipsPerPixelY()) {
        StopRequested = True;
        LastX = 0;
        LastY = 0;
    } else {
        LastX = CLng(x);
        LastY = CLng(y);
    }
}

// Any key ends the saver, as users of every screen saver expect.
void frmSaver::Form_KeyDown(std::int16_t&, std::int16_t)
{
    StopSaver();
}

void frmSaver::StopSaver()
{
    StopRequested = True;
    LastX = 0;
    LastY = 0;
}

void frmSaver::Timer1_Timer()
{
    PicIndex = checkedAdd<std::int16_t>(PicIndex, 1);
    if (PicIndex == 9)
        PicIndex = 0;
}

template<typename Window>
void frmSaver::MakeTranslucent(Window& theForm, std::optional<VbColor> colour)
{
    const VbColor tint = colour.value_or(kGlassTint);
    theForm.setAutoRedraw(true);
    theForm.Hide();
    DoEvents(); // lets whatever the window covered repaint before the snapshot

    const HWND desktop = GetDesktopWindow();
    const HDC desktopDc = GetDC(desktop);
    const float screenWidth = Screen.Width();
    const float screenHeight = Screen.Height();
    const HDC windowDc = theForm.hdc();
    BitBlt(windowDc, 0, 0, CLng(screenWidth / Screen.TwipsPerPixelX()), CLng(screenHeight / Screen.TwipsPerPixelY()),
        desktopDc, 0, 0, SRCCOPY);
    theForm.setPicture(theForm.Image());
    theForm.Show();
    ReleaseDC(desktop, desktopDc);

    // Mask pen: every pixel of the snapshot becomes pixel AND tint.
    theForm.setDrawMode(DrawMode::MaskPen);
    theForm.setForeColor(tint);
    theForm.Line(0, 0, screenWidth, screenHeight, LineShape::FilledBox);
}

void frmSaver::ResetBounce()
{
    PicWidth = 3200;
    PicHeight = 4600;
    PicX = 0;
    PicY = 0;
    StepY = 40;
    StepX = 45;
}

void frmSaver::MoveBounce()
{
    PicY = checkedAdd(PicY, StepY);
    PicX = checkedAdd(PicX, StepX);

    // Moved first, tested after, never clamped: the reversing frame may overshoot by a step. It
    // turns only while heading out, so a picture a shrunk screen left beyond its edge comes back
    // instead of turning on the spot there.
    if ((float(PicY) >= Screen.Height() - float(PicHeight) && StepY > 0) || (PicY <= 0 && StepY < 0))
        StepY = checkedNegate(StepY);
    if ((float(PicX) >= Screen.Width() - float(PicWidth) && StepX > 0) || (PicX <= 0 && StepX < 0))
        StepX = checkedNegate(StepX);

    PaintPicture(imgPicture(PicIndex).Picture(), float(PicX), float(PicY), float(PicWidth), float(PicHeight));

    // The pace is a count of event-loop turns; they also serve the mouse and the timer.
    for (std::int16_t turn = 0; turn <= 500; ++turn)
        DoEvents();
}

} // namespace ondessa
