#pragma once
// The program's start-up module: `Main` reads the command line and opens the saver or the
// settings dialog.

namespace ondessa::modScreenSaver {

// "/C" shows the settings dialog, "/S" runs the saver (unless another instance of the program
// is running); only the first two characters count, in either case. Anything else opens nothing.
void Main();

} // namespace ondessa::modScreenSaver
