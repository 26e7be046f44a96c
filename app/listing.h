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
// The program's own options may stand anywhere on the command line; "--" ends them. Without
// FILE the last file of the settings file is listed; the warning days and the show-all switch
// come from the settings file unless --days or --all say otherwise. The listing reads only: it
// never writes a setting.

inline constexpr int kExitOk = 0;
inline constexpr int kExitFileError = 1;
inline constexpr int kExitUsage = 2;

struct TerminalContext {
    std::string exeName;      // for messages: "yorvel32"
    std::string profilePath;  // the settings file
    std::string exePath = {}; // the running executable, for the autostart entry
};

// What the command line asks for once the program's own options are taken out.
struct ProgramArguments {
    enum class Action { window, list, send, help, version, atLogin, usageError };
    Action action = Action::window;
    std::optional<std::string> file;       // --list: the file to list
    std::optional<int> days;               // --days N
    bool all = false;                      // --all
    bool tsv = false;                      // --tsv
    std::optional<std::string> sendText;   // --send TEXT
    std::optional<std::string> atLogin;    // --at-login [off|notify|window]; empty: print it
    std::vector<std::string> windowArgs;   // everything else, in order, for the window
    std::string usageError;                // usageError: the one line to show
};

ProgramArguments ParseProgramArguments(const std::vector<std::string>& args);

// args are the arguments after the program's name. Returns the exit status when they ask for
// a terminal command, nullopt when they are for the window program; windowArgs (when given)
// then receives the arguments meant for the window's command line.
std::optional<int> RunTerminalCommand(const std::vector<std::string>& args,
                                      const TerminalContext& context, std::ostream& out,
                                      std::ostream& err,
                                      std::vector<std::string>* windowArgs = nullptr);

// The listing of what the window would show: file, or the last file when none is named.
int RunListing(const ProgramArguments& options, const TerminalContext& context,
               std::ostream& out, std::ostream& err);

// --at-login: the choice printed (value empty) or made.
int RunAtLoginCommand(const std::string& value, const TerminalContext& context, std::ostream& out,
                      std::ostream& err);

std::string UsageText(const std::string& exeName);
