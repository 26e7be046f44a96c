#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The desktop entries installed with the program (by the package, or `cmake --install`), read
// to learn whether they already start the running executable.

// The program of an Exec value (its string escapes already undone, as DesktopEntryValue gives
// it): its first argument with the quoting and "%%" undone. None when the value has no program
// or an unterminated quote.
std::optional<std::string> DesktopExecProgramPath(std::string_view exec);

// True when the entry of fileId that the desktop finds first in the installed data folders
// starts exePath (the same file, a bare name looked up on PATH as a launcher does).
bool InstalledEntryRunsProgram(const std::vector<std::filesystem::path>& dataDirs, const std::string& fileId,
                               const std::string& exePath);
