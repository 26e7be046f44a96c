#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The desktop entries installed with the program (by the package, or `cmake --install`), read
// to learn whether they already start the running executable.

// The value of key in the [Desktop Entry] group, as written (escapes left in).
std::optional<std::string> DesktopEntryValue(const std::string& text, const std::string& key);

// The program of an Exec value: its first word with the string escapes, the quoting and "%%"
// undone. None when the value has no program or an unterminated quote.
std::optional<std::string> DesktopExecProgramPath(const std::string& execValue);

// True when the entry of fileId that the desktop finds first in the installed data folders
// starts exePath (the same file, a bare name looked up on PATH as a launcher does).
bool InstalledEntryRunsProgram(const std::vector<std::filesystem::path>& dataDirs, const std::string& fileId,
                               const std::string& exePath);
