#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

// The program's command line: its own options, which may stand anywhere ("--" ends them), and
// the terminal commands they choose (--list, --notify [--daily], --send, --at-login, --import,
// --export-ics, --server, --sync, --contacts, --help, --version);
// the rest goes to the window.

inline constexpr int kExitOk = 0;
inline constexpr int kExitFileError = 1;
inline constexpr int kExitUsage = 2;
// A --sync that needs a password and was given none, so that a caller (the window) can ask.
inline constexpr int kExitPasswordNeeded = 3;

struct ProgramArguments;
struct TerminalContext;
using InterchangeRunner = int (*)(const ProgramArguments&, const TerminalContext&, std::ostream& out,
                                  std::ostream& err);

struct TerminalContext {
    std::string exeName;      // for messages: "yorvel32"
    std::string profilePath;  // the settings file
    std::string exePath = {}; // the running executable, for the autostart entry and the modules
    // --import and --export-ics: null runs them in the interchange module, so that no other
    // command loads libical; tests run them in the process instead (RunInterchangeCommand).
    InterchangeRunner runInterchange = nullptr;
};

// What the command line asks for once the program's own options are taken out.
struct ProgramArguments {
    enum class Action { window, list, notify, send, help, version, atLogin, usageError,
                        importEvents, exportICalendar, server, sync, contacts };
    Action action = Action::window;
    std::optional<std::string> file;       // --list, --import, --export-ics: the event file
    std::optional<int> days;               // --days N
    bool all = false;                      // --all
    bool tsv = false;                      // --tsv
    bool daily = false;                    // --daily, with --notify
    std::optional<std::string> sendText;   // --send TEXT
    std::optional<std::string> atLogin;    // --at-login [off|notify|window]; empty: print it
    std::optional<std::string> importSource;  // --import SOURCE
    std::optional<std::string> server;     // --server [URL|off]; empty: print the setting
    std::optional<std::string> user;       // --user NAME, with --server URL or --import URL
    std::optional<std::string> contacts;   // --contacts [on|off]; empty: print the choice
    std::vector<std::string> windowArgs;   // everything else, in order, for the window
    std::string usageError;                // usageError: the one line to show
};

ProgramArguments ParseProgramArguments(const std::vector<std::string>& args);

// Whether --import's source is an address book on a server rather than a file.
bool IsServerAddress(const std::string& source);

// args are the arguments after the program's name. Returns the exit status when they ask for
// a terminal command, nullopt when they are for the window program; windowArgs (when given)
// then receives the arguments meant for the window's command line.
std::optional<int> RunTerminalCommand(const std::vector<std::string>& args,
                                      const TerminalContext& context, std::ostream& out,
                                      std::ostream& err,
                                      std::vector<std::string>* windowArgs = nullptr);

std::string UsageText(const std::string& exeName);

// --at-login: the choice printed (value empty) or made.
int RunAtLoginCommand(const std::string& value, const TerminalContext& context, std::ostream& out,
                      std::ostream& err);

// The exit status once out is flushed: a failed write of the output (a full disk, a pipe whose
// reader has gone) is an error too, told on err.
int FinishOutput(std::ostream& out, std::ostream& err, const TerminalContext& context);
