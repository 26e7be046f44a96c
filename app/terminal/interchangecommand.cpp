/*
 * Runs an import or export in the interchange module, loaded when the command is called, and
 * passes on the status its entry function returns.
 */
#include "app/terminal/interchangecommand.h"

#include <ostream>

#include <unistd.h>

#include "app/terminal/interchangemodule.h"
#include "app/terminal/module.h"

int RunInterchangeModule(const ProgramArguments& options, const TerminalContext& context,
                         std::ostream& out, std::ostream& err) {
    std::string error;
    auto entry = reinterpret_cast<InterchangeEntry>(LoadModuleEntry(
        context.exePath, kInterchangeModuleName, "interchange module", kInterchangeModuleEntry, error));
    if (!entry) {
        err << context.exeName << ": " << error << '\n';
        return kExitFileError;
    }
    const bool exporting = options.action == ProgramArguments::Action::exportICalendar;
    // Plain pointers borrowed from options and context, which outlive the call; a null pointer
    // stands for a source or file not given.
    const InterchangeRequest request{exporting ? kInterchangeExport : kInterchangeImport,
                                     options.importSource ? options.importSource->c_str() : nullptr,
                                     options.file ? options.file->c_str() : nullptr,
                                     context.exeName.c_str(),
                                     context.profilePath.c_str(),
                                     STDOUT_FILENO,
                                     STDERR_FILENO};
    // The module writes to the descriptors directly, past these streams, so text still held here
    // could come out after its output.
    out.flush();
    err.flush();
    return entry(&request);
}
