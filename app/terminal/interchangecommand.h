#pragma once

#include <iosfwd>

#include "app/terminal/arguments.h"

// --import or --export-ics (options.action), run in the interchange module (interchangemodule.h)
// looked for as the window module is. out and err are flushed first; the module then writes to
// standard output and standard error. A module that cannot be found or loaded is one line on
// err and exit status 1.
int RunInterchangeModule(const ProgramArguments& options, const TerminalContext& context,
                         std::ostream& out, std::ostream& err);
