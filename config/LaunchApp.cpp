/*
 * Replaces each left-out argument with its default, then passes the request to the shell on behalf
 * of the form's window.
 */
#include "config/LaunchApp.h"

#include "platform/winapi/WinApi.h"

namespace ondessa {

std::int32_t LaunchApp::Launch(const forms::Form& frm, const std::string& App, std::optional<std::string> Cmd,
    std::optional<std::string> Parms, std::optional<std::string> Dir, std::optional<std::int32_t> Show)
{
    // Named locals keep the strings alive while the shell call reads their c_str() pointers.
    const std::string verb = Cmd.value_or("Open");
    const std::string parameters = Parms.value_or("");
    const std::string directory = Dir.value_or("");
    const std::int32_t show = Show.value_or(1);
    return std::int32_t(winapi::ShellExecuteA(frm.hWnd(), verb.c_str(), App.c_str(), parameters.c_str(), directory.c_str(), show));
}

} // namespace ondessa
