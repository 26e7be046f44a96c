/*
 * Runs the terminal command inside the test process on temporary event and settings files, and
 * compares its rows, error lines and exit statuses with exact texts. The fixture fixes today at 1
 * June 1996, so the weekdays, ages and day limits in the expected rows are constants. Tests write
 * their event file and, where needed, the settings file first, then call Run, which passes the
 * settings path along with the arguments. Two tests outside the fixture hold the help text against
 * the man page's source and render that page. The last test starts the built program itself and
 * works out its expected row from the real date.
 */
#include "app/terminal/listing.h"

#include <cstdio>
#include <regex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "model/datecode.h"
#include "model/eventfile.h"
#include "model/eventlist.h"
#include "platform/core/archive.h"
#include "tests/support/eventfiles.h"
#include "tests/support/processes.h"
#include "tests/support/testenv.h"
#include "tests/app/terminalrun.h"

namespace {


// Today must be set before a test calls Run, as each listing starts with that date and counts its
// days from it. TearDown lifts the override for the tests that follow.
class ListingTest : public testing::Test {
protected:
    void SetUp() override { SetTodayForTesting(19960601); }
    void TearDown() override { SetTodayForTesting(std::nullopt); }

    // Only a path: no file is there until a test writes one, and a listing without it uses the
    // built-in 30 warning days.
    std::string profile() const { return home.configDir() + "/yorvel32.INI"; }

    Output Run(const std::vector<std::string>& args) { return RunTerminal(args, {"yorvel32", profile()}); }

    // An event file holding these records, written the way the program writes it.
    std::string WriteEvents(const std::string& name, const std::vector<CEventList::NewEvent>& events) {
        return ::WriteEvents(dir, name, events);
    }

    ScopedUserHome home;
    ScopedTempDir dir;
};

// Mum's birthday is 15 March 1960. Seen from 1 June 1996 it is next due on 15 March 1997, 287 days
// ahead and her 37th, so the default 30 days show the date line alone and --all brings the row.
TEST_F(ListingTest, TsvOfTheOneEventFile) {
    const std::string fixture = TestDataPath("one_event.evt");
    EXPECT_EQ(Run({"--list", fixture, "--tsv"}).out, "Saturday - June 01, 1996\n");
    Output all = Run({"--list", fixture, "--all", "--tsv"});
    EXPECT_EQ(all.status, kExitOk);
    EXPECT_EQ(all.out, "Saturday - June 01, 1996\nSaturday\tMarch\t15, 1997\t37\tMum\tbirthday\n");
    EXPECT_EQ(all.err, "");
}

TEST_F(ListingTest, TableIsHeadedAndAligned) {
    // Dad's birthday on 1 July is exactly 30 days ahead and is listed, so the limit includes its
    // last day. Mum's is months away and left out. Taxes hides its years, and the column is padded
    // with blanks to keep the rest aligned.
    const std::string path = WriteEvents("family.evt", {
        {Anniversary, 19700601, "Wedding"},
        {AnnualHideYears, 19900615, "Taxes"},
        {Birthday, 19600701, "Dad"},
        {Birthday, 19600315, "Mum"},
    });
    Output result = Run({"--list", path});
    EXPECT_EQ(result.status, kExitOk);
    EXPECT_EQ(result.out,
              "Saturday - June 01, 1996\n"
              "\n"
              "Day       Month  Day, Year  Years  Kind          Event\n"
              "Saturday  June    01, 1996     26  anniversary   Wedding\n"
              "Saturday  June    15, 1996         annual event  Taxes\n"
              "Monday    July    01, 1996     36  birthday      Dad\n");
}

// A person's birthday and wedding read alike but for the kind, as the window's pictures tell
// them apart; in TSV the kind comes last, after the fields scripts already read.
TEST_F(ListingTest, EachRowSaysItsKind) {
    // All six fall on the same day, and the rows come out in the order written. Type 7 has no name
    // of its own: it is listed as a plain event with its years counted, 1996 - 1960 = 36.
    const std::string path = WriteEvents("kinds.evt", {
        {Birthday, 19600602, "Ann Smith"},
        {Anniversary, 19850602, "Ann Smith"},
        {Alarm, 19960602, "Ann Smith"},
        {AnnualHideYears, 19900602, "Ann Smith"},
        {AnnualShowYears, 19900602, "Ann Smith"},
        {7, 19600602, "Ann Smith"},
    });
    // The annual event that hides its years leaves the field empty but keeps its tab, so the name
    // stays the fifth field for scripts. The alarm shows 0, being dated this year.
    EXPECT_EQ(Run({"--list", path, "--tsv"}).out,
              "Saturday - June 01, 1996\n"
              "Sunday\tJune\t02, 1996\t36\tAnn Smith\tbirthday\n"
              "Sunday\tJune\t02, 1996\t11\tAnn Smith\tanniversary\n"
              "Sunday\tJune\t02, 1996\t0\tAnn Smith\talarm\n"
              "Sunday\tJune\t02, 1996\t\tAnn Smith\tannual event\n"
              "Sunday\tJune\t02, 1996\t6\tAnn Smith\tannual event\n"
              "Sunday\tJune\t02, 1996\t36\tAnn Smith\tevent\n");
    EXPECT_EQ(Run({"--list", path}).out,
              "Saturday - June 01, 1996\n"
              "\n"
              "Day     Month  Day, Year  Years  Kind          Event\n"
              "Sunday  June    02, 1996     36  birthday      Ann Smith\n"
              "Sunday  June    02, 1996     11  anniversary   Ann Smith\n"
              "Sunday  June    02, 1996      0  alarm         Ann Smith\n"
              "Sunday  June    02, 1996         annual event  Ann Smith\n"
              "Sunday  June    02, 1996      6  annual event  Ann Smith\n"
              "Sunday  June    02, 1996     36  event         Ann Smith\n");
}

// Nothing due: the table says so in words, in the days it looked at; TSV stays the date alone.
TEST_F(ListingTest, NothingDueIsSaidInWords) {
    // 1 July is 30 days from 1 June, so a limit of 29 misses it by one day and the expected
    // wording has to name the 29 days that were searched.
    const std::string later = WriteEvents("later.evt", {{Birthday, 19600701, "in thirty days"}});
    const std::string empty = dir.file("empty.evt");
    // A file of no bytes at all is read as an event file without events, not as a damaged one.
    WriteFileText(empty, "");
    struct Case { const char* name; std::vector<std::string> args; std::string line; };
    const Case cases[] = {
        {"the warning days of the settings", {"--list", empty}, "No events in the next 30 days."},
        {"days given", {"--list", later, "--days", "29"}, "No events in the next 29 days."},
        {"one day", {"--list", later, "--days", "1"}, "No events today or tomorrow."},
        {"today only", {"--list", later, "--days", "0"}, "No events today."},
        {"all, and the file is empty", {"--list", empty, "--all"}, "No events."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Output result = Run(c.args);
        EXPECT_EQ(result.status, kExitOk);
        EXPECT_EQ(result.out, "Saturday - June 01, 1996\n\n" + c.line + "\n");
        EXPECT_EQ(result.err, "");
    }
    // The number in the sentence follows the settings when no --days is given. With Show All there
    // is no limit to name, so the sentence becomes the plain one that --all gives. TSV leaves the
    // sentence out, as scripts would take it for a row.
    WriteFileText(profile(), "[Event Codes]\r\nWarning Days=12\r\n");
    EXPECT_EQ(Run({"--list", later}).out, "Saturday - June 01, 1996\n\nNo events in the next 12 days.\n");
    WriteFileText(profile(), "[Event Codes]\r\nShow All=1\r\n");
    EXPECT_EQ(Run({"--list", empty}).out, "Saturday - June 01, 1996\n\nNo events.\n");
    EXPECT_EQ(Run({"--list", empty, "--tsv"}).out, "Saturday - June 01, 1996\n");
}

TEST_F(ListingTest, DaysAndAllChooseTheRows) {
    // 8 June is seven days from today and 9 June eight, so a limit of 7 keeps the first and drops
    // the second. The pair shows both that the limit counts its last day and that it stops there.
    const std::string path = WriteEvents("week.evt", {
        {Birthday, 19600608, "in seven days"},
        {Birthday, 19600609, "in eight days"},
    });
    struct Case { const char* name; std::vector<std::string> args; std::string rows; };
    // In one case the file comes last, after --days=7 and --tsv, so an option written with = takes
    // no further argument. The last case gives a limit of 0 together with --all, and --all
    // decides.
    const Case cases[] = {
        {"default 30 days", {"--list", path, "--tsv"},
         "Saturday\tJune\t08, 1996\t36\tin seven days\tbirthday\nSunday\tJune\t09, 1996\t36\tin eight days\tbirthday\n"},
        {"seven days", {"--list", path, "--days", "7", "--tsv"},
         "Saturday\tJune\t08, 1996\t36\tin seven days\tbirthday\n"},
        {"--days=N form", {"--list", "--days=7", "--tsv", path},
         "Saturday\tJune\t08, 1996\t36\tin seven days\tbirthday\n"},
        {"zero days: today only", {"--list", path, "--days", "0", "--tsv"}, ""},
        {"all wins over days", {"--list", path, "--days", "0", "--all", "--tsv"},
         "Saturday\tJune\t08, 1996\t36\tin seven days\tbirthday\nSunday\tJune\t09, 1996\t36\tin eight days\tbirthday\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Output result = Run(c.args);
        EXPECT_EQ(result.status, kExitOk);
        EXPECT_EQ(result.out, "Saturday - June 01, 1996\n" + c.rows);
    }
}

TEST_F(ListingTest, FileErrorsUseTheWindowsMessages) {
    const std::string missing = dir.file("missing.evt");
    WriteFileText(dir.file("other.evt"), "\x15Yorvel for Win95 v2.1\x1a\0\0\0\0");
    std::vector<std::uint8_t> cut = ReadFileBytes(TestDataPath("one_event.evt"));
    // Keeps the start of a good file and ends it inside a record, so the reader runs out of bytes
    // after the header has been accepted.
    cut.resize(33);
    WriteFileBytes(dir.file("cut.evt"), cut);

    // `message` is the whole of standard error, so the path may appear just once and the line must
    // end in a newline. An empty name is shown as a pair of quotes, since the line would otherwise
    // not say what was looked for.
    struct Case { const char* name; std::string file; std::string message; };
    const Case cases[] = {
        {"missing: named once", missing, "yorvel32: " + missing + " was not found.\n"},
        {"a folder", dir.path(), "yorvel32: " + dir.path() + " is a folder, not a file.\n"},
        {"an empty name (a script's unset variable)", "", "yorvel32: '' was not found.\n"},
        {"another format", dir.file("other.evt"),
         "yorvel32: " + dir.file("other.evt") + ": This file format is not supported\n"},
        {"cut inside a record", dir.file("cut.evt"), "yorvel32: " + dir.file("cut.evt") + ": Unexpected file format.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Output result = Run({"--list", c.file, "--tsv"});
        EXPECT_EQ(result.status, kExitFileError);
        EXPECT_EQ(result.err, c.message);
        // Not even the date line is printed, so a script that reads only standard output cannot
        // take a file error for a day without events.
        EXPECT_EQ(result.out, "");
    }
}

// Permissions do not stop root, so a child that has given up its privileges reads the file.
TEST_F(ListingTest, AFileTheUserMayNotReadIsAccessDenied) {
    // Only root can switch to another user, so the test is skipped for anyone else.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to switch to another user";
    const std::string path = dir.file("private.evt");
    WriteFileBytes(path, ReadFileBytes(TestDataPath("one_event.evt")));
    // With 0600 only the owner may read the file. The folder is opened with 0755 so that the other
    // user can reach the file, and the refusal comes from the file itself and not from the folder.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);

    // The switch of user happens in a child so that this process stays root for the rest of the
    // run and for clearing the folder. A failed gtest check in the child would not reach the
    // parent, so the outcome is boiled down to an exit code: 0 for the expected refusal, 1 for
    // anything else, kChildSkip when the switch failed.
    const int code = RunInChild([&] {
        if (!DropToNobody()) return kChildSkip;
        Output result = Run({"--list", path, "--tsv"});
        const bool ok = result.status == kExitFileError &&
                        result.err == "yorvel32: Access to " + path + " was denied.\n" && result.out.empty();
        return ok ? 0 : 1;
    });
    // Checked ahead of the skip, so that a crashed child counts as a failure.
    ASSERT_NE(code, -1) << "the child did not exit";
    if (code == kChildSkip) GTEST_SKIP() << "could not switch to user 65534";
    EXPECT_EQ(code, 0);
}

TEST_F(ListingTest, BadOptionsAreOneLineAndAHint) {
    struct Case { std::vector<std::string> args; std::string line; };
    // 99999999999 is all digits but does not fit in 32 bits, and is refused like a word. The
    // argument after --days is taken as its value even when it starts with a dash, so -3 is
    // reported as a bad number and not as an unknown option. An unknown option is also reported
    // when --help stands beside it.
    const Case cases[] = {
        {{"--list", "--days"}, "--days needs a number of days"},
        {{"--list", "--days", "seven"}, "--days needs a whole number of 0 or more, not 'seven'"},
        {{"--days=99999999999", "--list"}, "--days needs a whole number of 0 or more, not '99999999999'"},
        {{"--list", "--days", "-3"}, "--days needs a whole number of 0 or more, not '-3'"},
        {{"--days=-1", "--list"}, "--days needs a whole number of 0 or more, not '-1'"},
        {{"--notify", "--days", "-1"}, "--days needs a whole number of 0 or more, not '-1'"},
        {{"--list", "--colour"}, "unknown option '--colour'"},
        {{"a.evt", "--list", "-x"}, "unknown option '-x'"},
        {{"--list", "a.evt", "b.evt"}, "only one event file can be listed"},
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"a.evt", "--frobnicate", "--help"}, "unknown option '--frobnicate'"},
        {{"--days", "7"}, "--days goes with --list"},
        {{"a.evt", "--tsv"}, "--tsv goes with --list"},
        {{"--send"}, "--send needs a command text, such as '[open(\"/path/x.evt\")]'"},
        {{"--send", "[open(\"/a.evt\")]", "[open(\"/b.evt\")]"}, "--send takes one command text and nothing else"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Output result = Run(c.args);
        EXPECT_EQ(result.status, kExitUsage);
        // The whole text is compared, so each mistake gives one complaint and one hint, even where
        // the arguments hold more than one thing to object to.
        EXPECT_EQ(result.err, "yorvel32: " + c.line + "\nTry 'yorvel32 --help'.\n");
        EXPECT_EQ(result.out, "");
    }
}

TEST_F(ListingTest, OwnOptionsStandAnywhere) {
    const std::string path = WriteEvents("week.evt", {
        {Birthday, 19600608, "in seven days"},
        {Birthday, 19600609, "in eight days"},
    });
    const std::string both = "Saturday\tJune\t08, 1996\t36\tin seven days\tbirthday\nSunday\tJune\t09, 1996\t36\tin eight days\tbirthday\n";
    const std::string seven = "Saturday\tJune\t08, 1996\t36\tin seven days\tbirthday\n";
    struct Case { const char* name; std::vector<std::string> args; std::string rows; };
    // Same file and limits in shuffled order. The value of --days must still directly follow it,
    // so those two move as a pair; with --all the limit of 0 has no effect.
    const Case cases[] = {
        {"file first", {path, "--list", "--tsv"}, both},
        {"list last", {"--tsv", path, "--list"}, both},
        {"days before list", {"--days", "7", path, "--tsv", "--list"}, seven},
        {"days= after file", {path, "--days=7", "--list", "--tsv"}, seven},
        {"all anywhere", {"--all", "--days=0", "--tsv", "--list", path}, both},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Output result = Run(c.args);
        EXPECT_EQ(result.status, kExitOk);
        EXPECT_EQ(result.out, "Saturday - June 01, 1996\n" + c.rows);
        EXPECT_EQ(result.err, "");
    }
}

TEST_F(ListingTest, HelpVersionAndWindowArguments) {
    // The trace uses the last argument, so no list here may be empty. In the third, -h stands
    // between a file and --list, and help is still what comes out.
    for (const auto& args : std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"a.evt", "-h", "--list"}}) {
        SCOPED_TRACE(args.back());
        Output help = Run(args);
        EXPECT_EQ(help.status, kExitOk);
        EXPECT_NE(help.out.find("--list"), std::string::npos);
    }
    // A window flag such as /p in front does not keep the version from being printed.
    for (const auto& args : std::vector<std::vector<std::string>>{{"--version"}, {"-V"}, {"/p", "-V"}}) {
        SCOPED_TRACE(args.back());
        Output version = Run(args);
        EXPECT_EQ(version.status, kExitOk);
        EXPECT_EQ(version.out, "yorvel32 2.0\n");
    }

    // Whatever is not one of the program's own options goes to the window, in order.
    struct Case { const char* name; std::vector<std::string> args; std::vector<std::string> window; };
    // A -- is passed on when something follows it and dropped when nothing does. After it, --list
    // and -h are plain names, so the terminal leaves them to the window.
    const Case cases[] = {
        {"nothing", {}, {}},
        {"a file", {"/home/anna/family.evt"}, {"/home/anna/family.evt"}},
        {"the window's own flags", {"/p", "a.evt", "-Embedding"}, {"/p", "a.evt", "-Embedding"}},
        // The window's parser hears "--" as well, so that "-odd.evt" is a file there too.
        {"options after --", {"--", "--list", "-h"}, {"--", "--list", "-h"}},
        {"-- among the window's flags", {"/p", "--", "/top.evt"}, {"/p", "--", "/top.evt"}},
        {"-- with nothing after it", {"a.evt", "--"}, {"a.evt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalContext context{"yorvel32", profile()};
        std::ostringstream out, err;
        // Filled beforehand so that the case without arguments proves the command empties the
        // vector and does not merely add to it. Run has no place for this vector, hence the direct
        // call; a result of nullopt means that the terminal had nothing to do and the window
        // should open.
        std::vector<std::string> window{"stale"};
        EXPECT_EQ(RunTerminalCommand(c.args, context, out, err, &window), std::nullopt);
        EXPECT_EQ(window, c.window);
        EXPECT_EQ(out.str() + err.str(), "");
    }
    // After "--" a name that looks like an option is the file to list.
    WriteEvents("-odd.evt", {{Birthday, 19600602, "odd"}});
    const std::string odd = dir.file("-odd.evt");
    EXPECT_EQ(Run({"--list", "--tsv", "--", odd}).out, "Saturday - June 01, 1996\nSunday\tJune\t02, 1996\t36\todd\tbirthday\n");
}

// What a command prints on standard output and standard error together, and its exit status.
std::pair<std::string, int> ShellOutput(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {"", -1};
    std::string text;
    char buffer[256];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    // The pipe is read to its end before it is closed, so the command can finish writing, and
    // pclose then waits for its status.
    const int status = pclose(pipe);
    return {text, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// The options as a list of tags names them: "-h, --help" gives -h and --help, "--days N" --days.
std::set<std::string> OptionsIn(const std::vector<std::string>& tags) {
    static const std::regex option(R"(--|--?[A-Za-z][A-Za-z-]*|/[A-Za-z]+)");
    std::set<std::string> options;
    for (const std::string& tag : tags) {
        std::istringstream words(tag);
        std::string word;
        while (words >> word) {
            while (!word.empty() && (word.back() == ',' || word.back() == '"')) word.pop_back();
            if (std::regex_match(word, option)) options.insert(word);
        }
    }
    return options;
}

const std::string kManPage = std::string(YORVEL_PACKAGING_DIR) + "/yorvel32.1";

// Collects the option tags from both texts and compares them as sets, so an option added to or
// removed from only one of them fails the test, whatever the order.
TEST(HelpAndManPage, HelpFitsEightyColumnsAndNamesTheManPagesOptions) {
    std::vector<std::string> helpTags;
    std::istringstream help(UsageText("yorvel32"));
    for (std::string line; std::getline(help, line);) {
        EXPECT_LE(line.size(), 80u) << line;
        // A tab counts as one character here but may fill up to eight columns on a terminal, so
        // the width check above holds only without tabs.
        EXPECT_EQ(line.find('\t'), std::string::npos) << line;
        // An option's line: two blanks, the option, then two blanks before what it does.
        if (line.starts_with("  -") || line.starts_with("  /"))
            helpTags.push_back(line.substr(2, line.find("  ", 2) - 2));
    }

    // The roff source: in OPTIONS, the line after each .TP (or .TQ) is an option's tag.
    std::vector<std::string> manTags;
    std::istringstream man(ReadFileText(kManPage));
    // Two marks carried from line to line: whether the current section is OPTIONS, and whether the
    // line before announced a tag. A new .SH line settles the first again, so tags in other
    // sections are left out.
    bool inOptions = false, tagNext = false;
    for (std::string line; std::getline(man, line);) {
        if (line.starts_with(".SH")) inOptions = line == ".SH OPTIONS";
        if (!inOptions) continue;
        if (tagNext) {
            // In roff a literal dash is written as a backslash and a dash. Each turn removes one
            // backslash, so the loop ends. The text up to the first blank, the font macro, is then
            // cut off: ".B \-\-tsv" gives "--tsv". A line without a blank is kept whole, since
            // npos + 1 is 0.
            for (std::size_t at; (at = line.find("\\-")) != std::string::npos;) line.replace(at, 2, "-");
            manTags.push_back(line.substr(line.find(' ') + 1));
        }
        // Set only after the current line has been handled, so that it applies to the next one.
        // Moved above the check, it would take the .TP line itself for a tag.
        tagNext = line == ".TP" || line == ".TQ";
    }
    // A page that could not be read, or whose section has another heading, is reported by its path
    // here instead of as a long difference between two sets.
    ASSERT_FALSE(manTags.empty()) << kManPage;
    EXPECT_EQ(OptionsIn(helpTags), OptionsIn(manTags));
}

TEST(HelpAndManPage, ManPageRendersWithoutWarnings) {
    if (ShellOutput("command -v man >/dev/null").second != 0) GTEST_SKIP() << "no man here";
    // The order of the redirections matters: errors first go to where output goes, the pipe, and
    // only then is output itself sent to /dev/null. What is read is therefore the warnings without
    // the page. The C locale and the fixed width keep the result from depending on the machine's
    // settings.
    const auto [warnings, status] =
        ShellOutput("MANWIDTH=80 LC_ALL=C man --warnings -l '" + kManPage + "' 2>&1 >/dev/null");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(warnings, "");
}

TEST_F(ListingTest, TextsFromTheFileCannotBreakTheOutput) {
    // The third text is valid UTF-8, so its C1 controls are found as characters, while C2 A0, the
    // first character past them, stays. The fourth is not valid UTF-8 and is read as Windows-1252,
    // where the same bytes 9B and 85 are a quotation mark and an ellipsis. The split after \x9b
    // keeps the 2 out of the escape.
    const std::string path = WriteEvents("odd.evt", {
        {Birthday, 19600602, "tab\there\nnew line \x1b[2J"},
        {Birthday, 19600603, "caf\xe9"},  // Windows-1252
        {Birthday, 19600604, "csi \xc2\x9b" "2J nel \xc2\x85 \xc2\x9f end \xc2\xa0nbsp"},  // UTF-8 C1 controls
        {Birthday, 19600605, "cp1252 \x9b\x85"},  // in Windows-1252 these are printable
    });
    Output result = Run({"--list", path, "--tsv"});
    // A tab or newline inside a name becomes a blank, so a row remains one line of six fields. The
    // escape character and the C1 controls become question marks, which leaves [2J as harmless
    // letters instead of an order to clear the screen.
    EXPECT_EQ(result.out,
              "Saturday - June 01, 1996\n"
              "Sunday\tJune\t02, 1996\t36\ttab here new line ?[2J\tbirthday\n"
              "Monday\tJune\t03, 1996\t36\tcaf\xc3\xa9\tbirthday\n"
              "Tuesday\tJune\t04, 1996\t36\tcsi ?2J nel ? ? end \xc2\xa0nbsp\tbirthday\n"
              "Wednesday\tJune\t05, 1996\t36\tcp1252 \xe2\x80\xba\xe2\x80\xa6\tbirthday\n");
}

TEST_F(ListingTest, SettingsChooseFileAndDays) {
    const std::string path = WriteEvents("week.evt", {
        {Birthday, 19600608, "in seven days"},
        {Birthday, 19600609, "in eight days"},
    });
    // Differs on purpose from what the other tests write: a comment line, a section and a key in
    // small letters, blanks around the equals sign. File1 is the one listed; File2 names a file
    // that the test does not create.
    const std::string settings =
        "; written by hand\r\n"
        "[Recent File List]\r\nFile1=" + path + "\r\nFile2=/elsewhere/old.evt\r\n"
        "[event codes]\r\nwarning days = 7\r\n";
    WriteFileText(profile(), settings);

    EXPECT_EQ(Run({"--list", "--tsv"}).out,
              "Saturday - June 01, 1996\nSaturday\tJune\t08, 1996\t36\tin seven days\tbirthday\n");
    // A limit on the command line goes before the 7 in the settings: with 8 days, 9 June appears
    // as well.
    EXPECT_EQ(Run({"--list", "--tsv", "--days", "8"}).out,
              "Saturday - June 01, 1996\nSaturday\tJune\t08, 1996\t36\tin seven days\tbirthday\n"
              "Sunday\tJune\t09, 1996\t36\tin eight days\tbirthday\n");
    EXPECT_EQ(Run({"--list", "--tsv", "--all"}).out,
              "Saturday - June 01, 1996\nSaturday\tJune\t08, 1996\t36\tin seven days\tbirthday\n"
              "Sunday\tJune\t09, 1996\t36\tin eight days\tbirthday\n");

    // The added line lands in the event codes section because `settings` ends inside it; a section
    // put after that one would take the line away from it. Show All in the settings then outweighs
    // even --days 0.
    WriteFileText(profile(), settings + "Show All=1\r\n");
    EXPECT_EQ(Run({"--list", "--tsv", "--days", "0"}).out,
              "Saturday - June 01, 1996\nSaturday\tJune\t08, 1996\t36\tin seven days\tbirthday\n"
              "Sunday\tJune\t09, 1996\t36\tin eight days\tbirthday\n");
    // The listing only reads.
    EXPECT_EQ(ReadFileText(profile()), settings + "Show All=1\r\n");
}

TEST_F(ListingTest, NoLastFileListsNothingAndSaysWhy) {
    const std::string gone = dir.file("gone.evt");
    struct Case { const char* name; std::string settings; std::string err; };
    // The first case needs a home without a settings file, so it has to stay ahead of the cases
    // that write one.
    const Case cases[] = {
        {"no settings file", "", "yorvel32: no event file has been used yet; name one\n"},
        {"empty File1", "[Recent File List]\nFile1=\n", "yorvel32: no event file has been used yet; name one\n"},
        {"last file deleted", "[Recent File List]\nFile1=" + gone + "\n",
         "yorvel32: " + gone + ": the event file used last is gone\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.settings.empty()) WriteFileText(profile(), c.settings);
        Output result = Run({"--list", "--tsv"});
        // Unlike a missing file named on the command line, this is no failure: the status is
        // kExitOk, the date line still appears, and only standard error gives the reason.
        EXPECT_EQ(result.status, kExitOk);
        EXPECT_EQ(result.out, "Saturday - June 01, 1996\n");
        EXPECT_EQ(result.err, c.err);
    }
}

TEST_F(ListingTest, ProgramListsTheOneEventFile) {
    // The override lives in this process and does not reach the program started below, so the
    // expected text has to use the real date as well.
    SetTodayForTesting(std::nullopt);
    // The next 15 March may be most of a year away, so --all is needed for the row to appear on
    // whatever day the test runs.
    const std::string command = std::string(YORVEL32_EXE) + " --list --all --tsv '" +
                                TestDataPath("one_event.evt") + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[256];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const DateCode today = TodayDateCode();
    // Both codes share month and day, so their difference is a whole multiple of 10000 and the
    // division below gives the age: 19970315 - 19600315 = 370000, which is 37 years.
    const std::string next = FormatDayAndYear(NextOccurrence(19600315, today));
    EXPECT_EQ(out, FormatLongDate(today) + "\n" + std::string(WeekdayName(NextOccurrence(19600315, today))) +
                       "\tMarch\t" + next + "\t" +
                       std::to_string((NextOccurrence(19600315, today) - 19600315) / 10000) + "\tMum\tbirthday\n");
}

}  // namespace
