// What kxload needs of the terminal or console it runs in.
#pragma once

namespace kxload {

// Makes the command line and the console speak UTF-8 where the system does
// not already (argv may be replaced by UTF-8 copies that live as long as the
// process).
void PrepareConsole(int& argc, char**& argv);

// True when standard error is a terminal that can redraw a line in place.
bool ErrorOutputIsTerminal();

}  // namespace kxload
