#pragma once

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/terminal/arguments.h"
#include "app/terminal/importing.h"

// What a terminal command printed and returned, run in this process: --import and --export-ics
// too, in place of the module the executable loads for them.
struct Output {
    std::optional<int> status;  // nullopt: the arguments were for the window
    std::string out, err;
};

inline Output RunTerminal(const std::vector<std::string>& args, TerminalContext context) {
    std::ostringstream out, err;
    Output result;
    context.runInterchange = RunInterchangeCommand;
    result.status = RunTerminalCommand(args, context, out, err);
    result.out = out.str();
    result.err = err.str();
    return result;
}
