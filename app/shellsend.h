#pragma once

#include <iosfwd>
#include <string>

#include "app/listing.h"

// yorvel32 --send TEXT: hands one command text ([open("/path/x.evt")], a print or a print-to)
// to the running program and reports its acknowledgement. Exit 0 when acknowledged, 1 when
// no program answers or the answer is negative or missing.
int RunSendCommand(const std::string& command, const TerminalContext& context, std::ostream& out,
                   std::ostream& err);
