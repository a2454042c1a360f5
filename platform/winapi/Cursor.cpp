// The cursor display count.

#include "platform/winapi/WinApi.h"

#include "platform/forms/Runtime.h"

namespace ondessa::winapi {

int ShowCursor(BOOL show)
{
    forms::Runtime& runtime = forms::Runtime::current();
    int& count = runtime.cursorDisplayCount();
    const bool wasVisible = count >= 0;
    count += show ? 1 : -1;
    const bool visible = count >= 0;
    // The window system is told only when the count crosses between 0 and -1: two hides from 0
    // reach -2, but only the first calls it.
    if (visible != wasVisible)
        runtime.windowSystem().setCursorVisible(visible);
    return count;
}

} // namespace ondessa::winapi
