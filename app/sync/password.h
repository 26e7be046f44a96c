#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "app/sync/synccommands.h"
#include "sync/serversetting.h"

// The account's password, for the commands that speak to the server.

// From a terminal without echo, after the prompt on err; else the first line of fd. None when
// nothing was given.
std::optional<std::string> AskPassword(int fd, const std::string& prompt, std::ostream& err);

// "Password for ann at https://dav.example/: "
std::string PasswordPrompt(const calsync::ServerSetting& s);

// The password for the setting: from the secret store when it holds one, else asked for, with
// why on err. None when none was given.
std::optional<std::string> PasswordFor(const calsync::ServerSetting& s, const ServerCommand& command,
                                       const TerminalContext& context, std::ostream& err);
