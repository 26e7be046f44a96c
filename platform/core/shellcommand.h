#pragma once

#include <climits>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class CCommandLineInfo;

// A command text of the shell channel, taken apart. Only the first kShellCommandLimit
// characters of a text count; the caller cuts it.
struct ShellCommand {
    enum Kind { kOpen, kPrint, kPrintTo, kActivate };
    Kind kind = kOpen;
    std::string fileName;
    std::string printerName, driverName, portName;  // print-to only
};

// Room for a print-to of any path the system takes (PATH_MAX, every character escaped) with
// three names of its printer beside it.
inline constexpr std::size_t kShellCommandLimit = 3 * PATH_MAX;

// [open("name")], [print("name")] and [printto("name","printer","driver","port")], the
// prefixes compared with letter case, each name running up to the next double quote that is
// not escaped; what follows the last quote is not looked at. Inside the quotes \" stands for
// a double quote and \\ for a backslash; any other backslash is itself, so a text without
// those two reads as it always did. [activate()] brings the window to the front. Nullopt for
// any other text, for a name without its closing quote and for a print-to without its three
// further parts.
std::optional<ShellCommand> ParseShellCommand(std::string_view text);

// A name as it goes between the quotes of a command text: double quotes escaped, and the
// backslashes that would otherwise read as an escape (before a quote, before a backslash or
// at the end). Every other backslash stays single, as in the texts of older senders.
std::string QuoteShellArgument(std::string_view name);

// The text with a relative file name of an open, print or print-to made a full path from the
// current folder, so that the window, which runs elsewhere, finds the same file. Other texts
// come back as they are. Nullopt when the full name does not fit into kShellCommandLimit.
std::optional<std::string> ShellCommandWithFullPath(std::string_view text);

// What a start with this command line asks of a window that is already running:
// [open("full path")] for a file, [activate()] without one. Nullopt for the print requests,
// which run in a hidden process of their own, and for a name longer than any path.
std::optional<std::string> ShellRequestForCommandLine(const CCommandLineInfo& info);
