// The command lines of --server, --sync, --contacts and --import from a server: what each asks for, and those that do not go.
#include <gtest/gtest.h>

#include "app/terminal/arguments.h"

namespace {

using Action = ProgramArguments::Action;

// Each row is parsed by itself and every field is compared, the ones a row leaves out included. An
// empty optional and an empty string mean different things here: {} is an option that was not
// given, "" is an option given without a value. So --server alone expects server to be "", while
// --sync expects it to hold nothing.
TEST(SyncArguments, WhatEachAsksFor) {
    struct Case {
        std::vector<std::string> args;
        Action action;
        std::optional<std::string> server, user, file;
        // The defaults let a row stop after the file and still demand that neither option was
        // seen.
        std::optional<std::string> contacts = {}, importSource = {};
    };
    const Case cases[] = {
        {{"--server", "https://dav.example/", "--user", "ann", "b.evt"}, Action::server, "https://dav.example/", "ann", "b.evt"},
        {{"--user=ann", "--server=http://127.0.0.1:5232/"}, Action::server, "http://127.0.0.1:5232/", "ann", {}},
        {{"--server", "off", "b.evt"}, Action::server, "off", {}, "b.evt"},
        // No address after it: the setting printed, and the word is the event file.
        {{"--server", "b.evt"}, Action::server, "", {}, "b.evt"},
        {{"--server"}, Action::server, "", {}, {}},
        {{"--sync", "b.evt"}, Action::sync, {}, {}, "b.evt"},
        {{"--sync"}, Action::sync, {}, {}, {}},
        {{"--contacts", "on", "b.evt"}, Action::contacts, {}, {}, "b.evt", "on"},
        {{"--contacts=off"}, Action::contacts, {}, {}, {}, "off"},
        // No choice after it: the choice printed, and the word is the event file.
        {{"--contacts", "b.evt"}, Action::contacts, {}, {}, "b.evt", ""},
        {{"--import", "https://dav.example/ann/contacts/", "--user", "ann", "b.evt"}, Action::importEvents, {}, "ann",
         "b.evt", {}, "https://dav.example/ann/contacts/"},
    };
    // The rows do not depend on each other, since each parse starts from its own argument list.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        const ProgramArguments parsed = ParseProgramArguments(c.args);
        // A line refused by mistake prints the parser's own reason next to the wrong action.
        EXPECT_EQ(parsed.action, c.action) << parsed.usageError;
        EXPECT_EQ(parsed.server, c.server);
        EXPECT_EQ(parsed.user, c.user);
        EXPECT_EQ(parsed.file, c.file);
        EXPECT_EQ(parsed.contacts, c.contacts);
        EXPECT_EQ(parsed.importSource, c.importSource);
    }
}

// The expected line is also the trace, so a failure names its row. Where two commands meet, the
// table fixes which one answers: --server does whether it comes first or second, and --list leaves
// the answer to --contacts or --sync.
TEST(SyncArguments, ThoseThatDoNotGo) {
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    const Case cases[] = {
        {{"--user", "ann", "b.evt"}, "--user goes with --server URL or --import URL"},
        {{"--server", "off", "--user", "ann"}, "--user goes with --server URL or --import URL"},
        {{"--import", "a.vcf", "--user", "ann"}, "--user goes with --server URL or --import URL"},
        {{"--contacts=yes"}, "--contacts takes on or off, not 'yes'"},
        {{"--contacts", "on", "--sync"}, "--sync takes an event file and nothing else"},
        {{"--contacts", "--list"}, "--contacts takes on or off and an event file, nothing else"},
        {{"--server", "https://dav.example/", "--user"}, "--user needs a user name"},
        {{"--sync", "--list"}, "--sync takes an event file and nothing else"},
        {{"--sync", "--server", "off"}, "--server takes an address, a user name and an event file, nothing else"},
        {{"--server", "https://dav.example/", "--import", "a.vcf"},
         "--server takes an address, a user name and an event file, nothing else"},
        {{"--sync", "a.evt", "b.evt"}, "only one event file can be listed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const ProgramArguments parsed = ParseProgramArguments(c.args);
        EXPECT_EQ(parsed.action, Action::usageError);
        // The whole sentence is compared, so a change of wording in the parser has to be made here
        // too.
        EXPECT_EQ(parsed.usageError, c.line);
    }
}

}  // namespace
