#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Desktop entry files (the freedesktop format shared by the registered entry and the autostart
// entry): the escapes for writing values and the little reading the program needs. No Qt, so
// the terminal side uses them too.

// A value with the string escapes (\\, \n, \t, \r, a leading space as \s).
std::string DesktopStringEscaped(const std::string& text);

// The executable as the first word of a desktop entry's Exec value: quoted so that no
// character of the path can end or add an argument, then given the string escapes of the
// value. Empty when the path is not UTF-8 (a desktop entry cannot hold it).
std::string DesktopExecProgram(const std::string& path);

// The value of key in the [Desktop Entry] group, string escapes undone; none when the group
// or the key is missing. Keys are compared exactly, as the format says; localised forms
// ("Name[de]") are other keys.
std::optional<std::string> DesktopEntryValue(std::string_view text, std::string_view key);

// An Exec value (escapes already undone) split into its arguments as a launcher splits it:
// blanks separate, double quotes group, and inside them a backslash takes the next character.
// "%%" is a percent sign; other field codes are kept as they stand.
std::vector<std::string> DesktopExecArguments(std::string_view exec);
