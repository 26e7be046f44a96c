#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/listing.h"
#include "platform/core/profile.h"

namespace {

// The running executable's name without folder and extension; it names the settings file.
// Taken from the executable itself, as the window program does, so a link under another
// name still finds the same settings.
std::string ExecutableBaseName(const char* argv0) {
    std::error_code ec;
    std::string name = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (ec || name.empty()) name = argv0 ? argv0 : "yorvel32";
    if (auto slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
    if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.erase(dot);
    return name.empty() ? "yorvel32" : name;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    TerminalContext context;
    context.exeName = ExecutableBaseName(argc > 0 ? argv[0] : nullptr);
    context.profilePath = AfxProfilePathForExe(context.exeName);
    if (auto status = RunTerminalCommand(args, context, std::cout, std::cerr)) return *status;
    // FIXME: the window program starts here; until it does, show the listing.
    std::vector<std::string> listArgs{"--list"};
    listArgs.insert(listArgs.end(), args.begin(), args.end());
    return *RunTerminalCommand(listArgs, context, std::cout, std::cerr);
}
