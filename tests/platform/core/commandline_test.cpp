/*
 * Runs argument lists through ParseCommandLine into a CCommandLineInfo and compares the resulting
 * command, file, print target and start-up flags with a table. A row names just the fields that
 * should differ from a start without arguments. A second test swaps ParseParam for a recorder, so
 * it sees how arguments are sorted into flags and parameters before anything interprets them.
 * Between them they cover both stages: how an argument is classified, and what it then does to the
 * command.
 */
#include "platform/core/commandline.h"

#include <gtest/gtest.h>

namespace {

// The defaults describe a start without arguments, so a row whose expected value is {} demands
// that its arguments changed none of these fields. The designated initializers in the table must
// follow this declaration order, so swapping two fields here stops rows that name both from
// compiling.
struct Expected {
    int command = CCommandLineInfo::FileNew;
    std::string file{}, printer{}, driver{}, port{};
    bool splash = true, embedded = false, automated = false;
};

// args begins with the first real argument. A program name in front would count as the first
// parameter and so end up as the file.
struct ParseCase {
    const char* name;
    std::vector<std::string> args;
    Expected expected;
};

using C = CCommandLineInfo;

// The first parameter becomes the file, and later ones matter just for print to. In {"a.evt",
// "b.evt", "/pt", "Laser"} the file is a.evt, b.evt is dropped because it came before /pt, and
// Laser becomes the printer. In {"/pt", "/p", "b.evt", "Laser"} the later /p takes over, so Laser
// has no use. A leading slash marks a flag unless another slash follows, which is why /x.evt needs
// "--" in front to be read as a file.
const ParseCase kParseCases[] = {
    {"no arguments", {}, {}},
    {"a file", {"b.evt"}, {.command = C::FileOpen, .file = "b.evt"}},
    {"an absolute file", {"/home/a/x.evt"}, {.command = C::FileOpen, .file = "/home/a/x.evt"}},
    {"print", {"/p", "b.evt"}, {.command = C::FilePrint, .file = "b.evt"}},
    {"print after the file", {"b.evt", "/p"}, {.command = C::FilePrint, .file = "b.evt"}},
    {"print with a dash", {"-p", "b.evt"}, {.command = C::FilePrint, .file = "b.evt"}},
    {"print to", {"/pt", "b.evt", "Laser", "winspool", "LPT1:"},
     {.command = C::FilePrintTo, .file = "b.evt", .printer = "Laser", .driver = "winspool",
      .port = "LPT1:"}},
    {"print to with surplus", {"/pt", "b.evt", "Laser", "winspool", "LPT1:", "more"},
     {.command = C::FilePrintTo, .file = "b.evt", .printer = "Laser", .driver = "winspool",
      .port = "LPT1:"}},
    {"print to without a target", {"/pt", "b.evt"}, {.command = C::FilePrintTo, .file = "b.evt"}},
    {"capital P is ignored", {"/P", "b.evt"}, {.command = C::FileOpen, .file = "b.evt"}},
    {"capital DDE is ignored", {"/DDE"}, {}},
    {"unknown dash flag", {"-x", "b.evt"}, {.command = C::FileOpen, .file = "b.evt"}},
    {"two files", {"a.evt", "b.evt"}, {.command = C::FileOpen, .file = "a.evt"}},
    {"dde", {"/dde"}, {.command = C::FileDDE}},
    {"later command wins", {"/pt", "/p", "b.evt", "Laser"}, {.command = C::FilePrint, .file = "b.evt"}},
    {"parameters before print to are not its target", {"a.evt", "b.evt", "/pt", "Laser"},
     {.command = C::FilePrintTo, .file = "a.evt", .printer = "Laser"}},
    {"embedding", {"/Embedding"}, {.splash = false, .embedded = true}},
    {"automation with a file", {"-Automation", "b.evt"},
     {.command = C::FileOpen, .file = "b.evt", .splash = false, .automated = true}},
    {"embedding in lower case is ignored", {"/embedding"}, {}},
    {"a file in the root folder reads as a flag", {"/x.evt"}, {}},
    {"print without a file", {"/p"}, {.command = C::FilePrint}},
    {"print to with a dash", {"-pt", "b.evt", "Laser"}, {.command = C::FilePrintTo, .file = "b.evt", .printer = "Laser"}},
    {"dde after print wins", {"/p", "b.evt", "/dde"}, {.command = C::FileDDE, .file = "b.evt"}},
    {"print after dde wins", {"-dde", "-p", "b.evt"}, {.command = C::FilePrint, .file = "b.evt"}},
    {"automation alone starts as without it", {"/Automation"}, {.splash = false, .automated = true}},
    {"embedding with print", {"/Embedding", "/p", "b.evt"},
     {.command = C::FilePrint, .file = "b.evt", .splash = false, .embedded = true}},
    {"both clear the splash", {"/Embedding", "-Automation", "b.evt"},
     {.command = C::FileOpen, .file = "b.evt", .splash = false, .embedded = true, .automated = true}},
    {"a flag with a further slash is a path", {"/p/x.evt"}, {.command = C::FileOpen, .file = "/p/x.evt"}},
    {"a lone dash is an ignored flag", {"-", "b.evt"}, {.command = C::FileOpen, .file = "b.evt"}},
    {"the terminal options are not the shell's", {"--list", "b.evt"}, {.command = C::FileOpen, .file = "b.evt"}},
    {"a file name with blanks stays one", {"/home/a/my events.evt"}, {.command = C::FileOpen, .file = "/home/a/my events.evt"}},
    {"a root file spelled with two slashes", {"//x.evt"}, {.command = C::FileOpen, .file = "//x.evt"}},
    {"after -- a dash starts a file name", {"--", "-odd.evt"}, {.command = C::FileOpen, .file = "-odd.evt"}},
    {"after -- a root file is a file", {"--", "/top.evt"}, {.command = C::FileOpen, .file = "/top.evt"}},
    {"after -- a flag's spelling is a file", {"--", "/p"}, {.command = C::FileOpen, .file = "/p"}},
    {"flags before -- still count", {"/p", "--", "/top.evt"}, {.command = C::FilePrint, .file = "/top.evt"}},
    {"only the first -- ends the flags", {"--", "--"}, {.command = C::FileOpen, .file = "--"}},
    {"a lone --", {"--"}, {}},
    {"-- last, after a file", {"b.evt", "--"}, {.command = C::FileOpen, .file = "b.evt"}},
};

}  // namespace

TEST(CommandLine, Forms) {
    for (const auto& c : kParseCases) {
        SCOPED_TRACE(c.name);
        // A new object for each row keeps one row's results out of the next, since the parser
        // writes into the object it is given. EXPECT lets the remaining fields and rows run after
        // a mismatch.
        CCommandLineInfo info;
        ParseCommandLine(info, c.args);
        EXPECT_EQ(info.m_nShellCommand, c.expected.command);
        EXPECT_EQ(info.m_strFileName, c.expected.file);
        EXPECT_EQ(info.m_strPrinterName, c.expected.printer);
        EXPECT_EQ(info.m_strDriverName, c.expected.driver);
        EXPECT_EQ(info.m_strPortName, c.expected.port);
        EXPECT_EQ(info.m_bShowSplash, c.expected.splash);
        EXPECT_EQ(info.m_bRunEmbedded, c.expected.embedded);
        EXPECT_EQ(info.m_bRunAutomated, c.expected.automated);
    }
}

TEST(CommandLine, FlagsReachParseParamWithoutTheirLeadingCharacter) {
    struct Recorder : CCommandLineInfo {
        std::vector<std::string> seen;
        // The override does not call the base, so it records the bare split. "/P" still arrives as
        // flag "P", which shows that capital flags are not filtered out before this call; the
        // table above shows that they have no effect.
        void ParseParam(const std::string& param, bool bFlag, bool bLast) override {
            seen.push_back((bFlag ? "flag:" : "param:") + param + (bLast ? " (last)" : ""));
        }
    };
    Recorder r;
    ParseCommandLine(r, {"/p", "-Embedding", "/home/a/x.evt", "/P", "rel.evt"});
    EXPECT_EQ(r.seen, (std::vector<std::string>{"flag:p", "flag:Embedding", "param:/home/a/x.evt",
                                                "flag:P", "param:rel.evt (last)"}));
}
