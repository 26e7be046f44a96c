#include "app/windowmodule.h"

#include <ostream>
#include <thread>

#include <dlfcn.h>

#include "app/arguments.h"
#include "app/module.h"

std::vector<std::string> WindowModuleCandidates(const std::string& exePath) {
    return ModuleCandidates(exePath, kWindowModuleName);
}

namespace {

// Qt reads the font configuration at the first text it draws, about a quarter of the start's
// work. fontconfig is thread-safe and keeps the configuration it loaded as the current one,
// so it is loaded here, beside the loading of the module and Qt. Only C crosses: the library
// is the one Qt's module links.
void LoadFontConfiguration() {
    if (void* fontconfig = ::dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL)) {
        if (auto init = reinterpret_cast<int (*)()>(::dlsym(fontconfig, "FcInit")))
            init();
    }
}

int RunLoadedWindowModule(const std::string& exePath, const std::string& exeName, const char* argv0,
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

}  // namespace

int RunWindowModule(const std::string& exePath, const std::string& exeName, const char* argv0,
                    const std::vector<std::string>& windowArgs, std::ostream& err) {
    std::thread fonts(LoadFontConfiguration);
    const int status = RunLoadedWindowModule(exePath, exeName, argv0, windowArgs, err);
    fonts.join();
    return status;
}
