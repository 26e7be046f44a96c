#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/terminal/arguments.h"

// yorvel32 --send TEXT: hands one command text ([open("/path/x.evt")], a print or a print-to)
// to the running program, with the launcher's activation token, and reports its
// acknowledgement. A relative file name in it is made
// full from the current folder first. Exit 0 when acknowledged, 1 when no program answers or
// the answer is negative or missing.
int RunSendCommand(const std::string& command, const TerminalContext& context, std::ostream& out,
                   std::ostream& err);

// One window per user: a start for the window while one of this user runs hands it the file
// (or, without one, asks it to come to the front), with the launcher's activation token, and
// ends. A window that holds the channel but does not answer yet is waited for (see
// CShellPatience). The exit status when the request was taken (0), refused or never answered
// (1); nullopt when no window holds the channel, so this start opens its own. Print requests
// are never handed over: they run in a hidden process of their own.
std::optional<int> HandOverToRunningWindow(const std::vector<std::string>& windowArgs,
                                           const TerminalContext& context, std::ostream& err);
