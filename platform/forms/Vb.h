#pragma once
// The runtime's global objects and statements as the program writes them: Screen, App, Command,
// DoEvents, End, Load and the default instances of its windows.

#include "platform/forms/Runtime.h"

#include <string>

namespace ondessa::forms {

struct ScreenObject {
    float Width() const { return Runtime::current().scale().toTwipsX(Runtime::current().screenPixels().width); }
    float Height() const { return Runtime::current().scale().toTwipsY(Runtime::current().screenPixels().height); }
    float TwipsPerPixelX() const { return Runtime::current().scale().twipsPerPixelX; }
    float TwipsPerPixelY() const { return Runtime::current().scale().twipsPerPixelY; }
};
inline constexpr ScreenObject Screen {};

struct AppObject {
    bool PrevInstance() const { return Runtime::current().previousInstance(); }
};
inline constexpr AppObject App {};

inline const std::string& Command() { return Runtime::current().commandLine(); }
inline void DoEvents() { Runtime::current().doEvents(); }
[[noreturn]] inline void End() { Runtime::current().end(); }

template<typename FormType>
FormType& DefaultInstance()
{
    return Runtime::current().defaultInstance<FormType>();
}

inline void Load(Form& form) { form.Load(); }

} // namespace ondessa::forms
