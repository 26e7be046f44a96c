#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// A command text of the shell channel, taken apart. Only the first kShellCommandLimit
// characters of a text count; the caller cuts it.
struct ShellCommand {
    enum Kind { kOpen, kPrint, kPrintTo };
    Kind kind = kOpen;
    std::string fileName;
    std::string printerName, driverName, portName;  // print-to only
};

inline constexpr std::size_t kShellCommandLimit = 519;

// [open("name")], [print("name")] and [printto("name","printer","driver","port")], the
// prefixes compared with letter case, each name running up to the next double quote; what
// follows the last quote is not looked at. Nullopt for any other text, for a name without
// its closing quote and for a print-to without its three further parts.
std::optional<ShellCommand> ParseShellCommand(std::string_view text);
