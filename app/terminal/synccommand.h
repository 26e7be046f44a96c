#pragma once

#include <iosfwd>

#include "app/terminal/arguments.h"

// --server and --sync (options.action), run in the sync module (syncmodule.h), found as the
// other modules are. A module that cannot be found or loaded is one line on err and exit
// status 1.
int RunSyncModule(const ProgramArguments& options, const TerminalContext& context, std::ostream& out,
                  std::ostream& err);
