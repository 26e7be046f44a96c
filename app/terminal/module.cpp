/*
 * Derives the places a module may lie from the executable's own path, picks the first readable
 * one, loads it and looks up its entry point. HasModule and LoadModuleEntry share that search, so
 * both settle on the same file.
 */
#include "app/terminal/module.h"

#include <dlfcn.h>
#include <unistd.h>

#ifndef YORVEL_MODULE_RELATIVE_DIR
#define YORVEL_MODULE_RELATIVE_DIR "../lib/yorvel32"
#endif

std::vector<std::string> ModuleCandidates(const std::string& exePath, const char* moduleName) {
    const std::size_t slash = exePath.rfind('/');
    if (slash == std::string::npos) return {};
    // With the default folder, /usr/bin/yorvel32 and a.so give /usr/bin/a.so, then
    // /usr/bin/../lib/yorvel32/a.so.
    const std::string dir = exePath.substr(0, slash);
    return {dir + "/" + moduleName, dir + "/" + YORVEL_MODULE_RELATIVE_DIR + "/" + moduleName};
}

namespace {
std::string FoundModule(const std::vector<std::string>& candidates) {
    // Readability alone decides: when the first readable file fails to load, the other candidate
    // is not tried.
    for (const std::string& path : candidates)
        if (::access(path.c_str(), R_OK) == 0) return path;
    return {};
}
}  // namespace

bool HasModule(const std::string& exePath, const char* moduleName) {
    return !FoundModule(ModuleCandidates(exePath, moduleName)).empty();
}

void* LoadModuleEntry(const std::string& exePath, const char* moduleName, const char* what,
                      const char* entryName, std::string& error) {
    const std::vector<std::string> candidates = ModuleCandidates(exePath, moduleName);
    const std::string found = FoundModule(candidates);
    if (found.empty()) {
        error = std::string("the ") + what + " " + moduleName + " is missing (looked in ";
        for (std::size_t i = 0; i < candidates.size(); ++i) error += (i ? " and " : "") + candidates[i];
        error += ")";
        return nullptr;
    }
    // The path has a slash, so the loader takes it as it stands and searches nothing.
    void* module = ::dlopen(found.c_str(), RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW resolves every undefined function during the load, so a missing one fails here and
    // not at a later call.
    if (!module) {
        const char* why = ::dlerror();
        error = std::string("cannot load the ") + what + ": " + (why ? why : found.c_str());
        return nullptr;
    }
    void* entry = ::dlsym(module, entryName);
    if (!entry) error = found + ": no entry point " + entryName;
    return entry;
}
