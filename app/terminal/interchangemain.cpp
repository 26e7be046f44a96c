// The interchange module: --import and --export-ics, with libical linked here and nowhere in
// the executable.
#include <ostream>

#include "app/terminal/descriptorbuffer.h"
#include "app/terminal/importing.h"
#include "app/terminal/interchangemodule.h"

namespace {

// Rebuilds from the plain C request the context and options that RunInterchangeCommand takes; the
// context's exePath keeps its default, as the request carries none.
int Run(const InterchangeRequest& request, std::ostream& out, std::ostream& err) {
    const TerminalContext context{request.exeName, request.profilePath};
    ProgramArguments options;
    // An action value other than kInterchangeExport runs as an import.
    options.action = request.action == kInterchangeExport ? ProgramArguments::Action::exportICalendar
                                                          : ProgramArguments::Action::importEvents;
    // On null the option keeps its default, since a std::string cannot be made from a null
    // pointer.
    if (request.source) options.importSource = request.source;
    if (request.file) options.file = request.file;
    return RunInterchangeCommand(options, context, out, err);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int YorvelInterchangeMain(const InterchangeRequest* request) {
    return RunOnDescriptors(request->exeName, request->outFd, request->errFd,
                            [&](std::ostream& out, std::ostream& err) { return Run(*request, out, err); });
}
