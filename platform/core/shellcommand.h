#pragma once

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

inline constexpr std::size_t kShellCommandLimit = 519;

// [open("name")], [print("name")] and [printto("name","printer","driver","port")], the
// prefixes compared with letter case, each name running up to the next double quote; what
// follows the last quote is not looked at. [activate()] brings the window to the front.
// Nullopt for any other text, for a name without its closing quote and for a print-to
// without its three further parts.
std::optional<ShellCommand> ParseShellCommand(std::string_view text);

// The text with a relative file name of an open, print or print-to made a full path from the
// current folder, so that the window, which runs elsewhere, finds the same file. Other texts
// come back as they are. Nullopt when the full name cannot be carried by a command text
// (it holds a double quote, or its closing quote would lie past kShellCommandLimit).
std::optional<std::string> ShellCommandWithFullPath(std::string_view text);

// What a start with this command line asks of a window that is already running:
// [open("full path")] for a file, [activate()] without one. Nullopt for the print requests,
// which run in a hidden process of their own, and for a name no command text can carry.
std::optional<std::string> ShellRequestForCommandLine(const CCommandLineInfo& info);
