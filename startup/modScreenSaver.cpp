/*
 * Turns the first two characters of the command line into the one form to open.
 */
#include "startup/modScreenSaver.h"

#include "config/frmConfig.h"
#include "platform/forms/Vb.h"
#include "saver/frmSaver.h"

#include <cctype>
#include <string>

namespace ondessa::modScreenSaver {

using namespace forms;

void Main()
{
    std::string Switch = Command().substr(0, 2);
    // `std::toupper` is undefined for negative values other than EOF, hence the cast to unsigned
    // char.
    for (char& c : Switch)
        c = char(std::toupper(static_cast<unsigned char>(c)));

    if (Switch == "/C") {
        DefaultInstance<frmConfig>().Show();
    } else if (Switch == "/S") {
        if (App.PrevInstance())
            End();
        Load(DefaultInstance<frmSaver>());
    }
}

} // namespace ondessa::modScreenSaver
