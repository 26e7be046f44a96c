#pragma once

#include <string>
#include <vector>

// The parts of the program that need Qt are shared modules the executable loads only when it
// needs them, so the terminal listing never pays for loading Qt. A module is looked for beside
// the executable (the build tree) and then in the installed library folder relative to it
// (YORVEL_MODULE_RELATIVE_DIR: ../lib/yorvel32 under a plain prefix, ../lib/<multiarch>/yorvel32
// where the library folder has one), never in the current folder or the library path.

// The places to look, in order, for a module of an executable at exePath (a full path).
std::vector<std::string> ModuleCandidates(const std::string& exePath, const char* moduleName);

// Whether one of those places holds the module: whether exePath is a program that has it.
bool HasModule(const std::string& exePath, const char* moduleName);

// The entry point of the first candidate there is, loaded; nullptr with why it failed in error
// ("the window module yorvel32-window.so is missing (looked in ...)"). what names the module
// in that text. The module stays loaded: objects of it may still be destroyed at exit.
void* LoadModuleEntry(const std::string& exePath, const char* moduleName, const char* what,
                      const char* entryName, std::string& error);
