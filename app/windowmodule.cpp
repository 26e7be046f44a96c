#include "app/windowmodule.h"

#include <ostream>

#include "app/arguments.h"
#include "app/module.h"

std::vector<std::string> WindowModuleCandidates(const std::string& exePath) {
    return ModuleCandidates(exePath, kWindowModuleName);
}

int RunWindowModule(const std::string& exePath, const std::string& exeName, const char* argv0,
                    const std::vector<std::string>& windowArgs, std::ostream& err) {
    std::string error;
    using Entry = int (*)(int, char**);
    auto entry = reinterpret_cast<Entry>(
        LoadModuleEntry(exePath, kWindowModuleName, "window module", kWindowModuleEntry, error));
    if (!entry) {
        err << exeName << ": " << error << '\n';
        return kExitFileError;
    }

    std::vector<std::string> storage;
    storage.reserve(windowArgs.size() + 1);
    storage.emplace_back(argv0 ? argv0 : exeName);
    storage.insert(storage.end(), windowArgs.begin(), windowArgs.end());
    std::vector<char*> argv;
    for (std::string& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
    // The module stays loaded: objects of it may still be destroyed at exit.
    return entry(static_cast<int>(storage.size()), argv.data());
}
