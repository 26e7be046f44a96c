#include "app/terminal/windowmodule.h"

#include <ostream>
#include <thread>

#include <dlfcn.h>

#include "app/terminal/arguments.h"
#include "app/terminal/module.h"

std::vector<std::string> WindowModuleCandidates(const std::string& exePath) {
    return ModuleCandidates(exePath, kWindowModuleName);
}

namespace {

// Qt reads the font configuration at the first text it draws, about a quarter of the start's
// work. fontconfig is thread-safe and keeps the configuration it loaded as the current one,
// so it is loaded on a thread of its own, beside the loading of the module and Qt. The library
// (the one Qt's module links) is opened here first: the loader lets one thread load at a
// time, so a thread that opened it would wait for the whole of the module's loading. Only C
// crosses. Null when there is no fontconfig.
using FontInit = int (*)();
FontInit OpenFontConfiguration() {
    void* fontconfig = ::dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
    return fontconfig ? reinterpret_cast<FontInit>(::dlsym(fontconfig, "FcInit")) : nullptr;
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
    std::thread fonts;
    if (const FontInit init = OpenFontConfiguration())
        fonts = std::thread(init);
    const int status = RunLoadedWindowModule(exePath, exeName, argv0, windowArgs, err);
    if (fonts.joinable())
        fonts.join();
    return status;
}
