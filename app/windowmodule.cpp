#include "app/windowmodule.h"

#include <ostream>

#include <dlfcn.h>
#include <unistd.h>

#include "app/listing.h"

#ifndef YORVEL_MODULE_RELATIVE_DIR
#define YORVEL_MODULE_RELATIVE_DIR "../lib/yorvel32"
#endif

std::vector<std::string> WindowModuleCandidates(const std::string& exePath) {
    const std::size_t slash = exePath.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : exePath.substr(0, slash);
    if (dir.empty() && slash == std::string::npos) return {};
    return {dir + "/" + kWindowModuleName,
            dir + "/" + YORVEL_MODULE_RELATIVE_DIR + "/" + kWindowModuleName};
}

int RunWindowModule(const std::string& exePath, const std::string& exeName, const char* argv0,
                    const std::vector<std::string>& windowArgs, std::ostream& err) {
    const std::vector<std::string> candidates = WindowModuleCandidates(exePath);
    std::string found;
    for (const std::string& path : candidates) {
        if (::access(path.c_str(), R_OK) == 0) {
            found = path;
            break;
        }
    }
    if (found.empty()) {
        err << exeName << ": the window module " << kWindowModuleName << " is missing (looked in ";
        for (std::size_t i = 0; i < candidates.size(); ++i) err << (i ? " and " : "") << candidates[i];
        err << ")\n";
        return kExitFileError;
    }
    // The path has a slash, so the loader takes it as it stands and searches nothing.
    void* module = ::dlopen(found.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = ::dlerror();
        err << exeName << ": cannot load the window module: " << (why ? why : found.c_str()) << '\n';
        return kExitFileError;
    }
    using Entry = int (*)(int, char**);
    auto entry = reinterpret_cast<Entry>(::dlsym(module, kWindowModuleEntry));
    if (!entry) {
        err << exeName << ": " << found << ": no entry point " << kWindowModuleEntry << '\n';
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
