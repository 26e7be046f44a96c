#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "app/terminal/arguments.h"

// The terminal's way to a calendar server:
//
//   yorvel32 --server URL [--user NAME] [FILE]   finds or makes the calendar, checks it, keeps it
//   yorvel32 --server off [FILE]                 forgets the server and its password
//   yorvel32 --server [FILE]                     prints the setting
//   yorvel32 --sync [FILE]                       one pass of the two-way sync
//   yorvel32 --contacts [on|off] [FILE]          follows the account's address books, or not
//   yorvel32 --import URL [--user NAME] [FILE]   adds an address book's birthdays once
//
// FILE is the event file, or else the one used last. The password is read from inFd: without
// echo when it is a terminal, else its first line. It is kept in the secret store alone; with
// none running, --sync asks for it each time and says why. Errors are one line on err and exit
// status 1, and the event file is left as it was. A --sync that needs a password and is given
// none exits kExitPasswordNeeded, so that a caller (the window) can ask for one. A
// QCoreApplication must exist.

struct ServerCommand {
    // --server's URL, "off", or none to print the setting; --contacts' "on", "off" or none;
    // --import's URL
    std::optional<std::string> server;
    std::optional<std::string> user;
    std::optional<std::string> file;
    int inFd = 0;
};

int RunServerCommand(const ServerCommand& command, const TerminalContext& context, std::ostream& out,
                     std::ostream& err);
int RunSyncCommand(const ServerCommand& command, const TerminalContext& context, std::ostream& out,
                   std::ostream& err);
int RunContactsCommand(const ServerCommand& command, const TerminalContext& context, std::ostream& out,
                       std::ostream& err);
int RunRemoteImport(const ServerCommand& command, const TerminalContext& context, std::ostream& out,
                    std::ostream& err);
