#pragma once
// MsgBox: a modal message with one OK button: the system's own where it has one (Windows),
// else drawn by the runtime like any other form. While it is open the program's other windows
// take no input. Enter, Space or a click on OK closes it.

#include <string>

namespace ondessa::forms {

constexpr int vbOKOnly = 0;
constexpr int vbOK = 1;

// `buttons` other than vbOKOnly are not offered and show the same single OK button.
// An empty title shows the program's name.
int MsgBox(const std::string& prompt, int buttons = vbOKOnly, const std::string& title = {});

} // namespace ondessa::forms
