#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// The window side of the program (Qt and everything built on it) is a shared module that
// the executable loads only when it opens a window, so the terminal listing never pays for
// loading the window system. The module exports one entry point:
//
//   extern "C" int YorvelWindowMain(int argc, char** argv);
//
// The executable carries its own C++ runtime, so only argc/argv and the exit status cross.
// It is looked for beside the executable (the build tree) and then in the installed library
// folder relative to it (YORVEL_MODULE_RELATIVE_DIR: ../lib/<multiarch>/yorvel32 where the
// compiler names a multiarch folder, else ../lib/yorvel32), never in the current folder or the
// library path.
inline constexpr const char* kWindowModuleName = "yorvel32-window.so";
inline constexpr const char* kWindowModuleEntry = "YorvelWindowMain";

// The places to look, in order, for an executable at exePath (a full path).
std::vector<std::string> WindowModuleCandidates(const std::string& exePath);

// Loads the module and runs the window with argv0 followed by windowArgs. A module that
// cannot be found or loaded is one line on err and exit status 1.
int RunWindowModule(const std::string& exePath, const std::string& exeName, const char* argv0,
                    const std::vector<std::string>& windowArgs, std::ostream& err);
