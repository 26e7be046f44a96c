#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

// The terminal side of the program: a listing of the upcoming events for login scripts and
// machines without a display, plus --help and --version.
//
//   yorvel32 --list [FILE] [--days N] [--all] [--tsv]
//
// Without FILE the last file of the settings file is listed; the warning days and the
// show-all switch come from the settings file unless --days or --all say otherwise. The
// listing reads only: it never writes a setting.

inline constexpr int kExitOk = 0;
inline constexpr int kExitFileError = 1;
inline constexpr int kExitUsage = 2;

struct TerminalContext {
    std::string exeName;      // for messages: "yorvel32"
    std::string profilePath;  // the settings file
};

// args are the arguments after the program's name. Returns the exit status when they ask for
// a terminal command, nullopt when they are for the window program.
std::optional<int> RunTerminalCommand(const std::vector<std::string>& args,
                                      const TerminalContext& context, std::ostream& out,
                                      std::ostream& err);

std::string UsageText(const std::string& exeName);
