#pragma once

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/terminal/arguments.h"

// What a terminal command printed and returned, run in this process.
struct Output {
    std::optional<int> status;  // nullopt: the arguments were for the window
    std::string out, err;
};

inline Output RunTerminal(const std::vector<std::string>& args, const TerminalContext& context) {
    std::ostringstream out, err;
    Output result;
    result.status = RunTerminalCommand(args, context, out, err);
    result.out = out.str();
    result.err = err.str();
    return result;
}
