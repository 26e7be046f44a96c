/*
 * Checks how the program's autostart entry is written, read and taken away, first through the
 * functions and then through the --at-login command line. Every test gets a home and a system
 * configuration folder of its own, and the fixture asks for the places only once the environment
 * points there. Most checks write an entry and then look at both the choice read back and the text
 * or kind of the file on disk. Entries that belong to someone else, and links, get tests of their
 * own.
 */
#include "app/terminal/atlogin.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "app/terminal/desktopentry.h"
#include "app/terminal/listing.h"
#include "tests/support/testenv.h"
#include "tests/app/terminalrun.h"

namespace fs = std::filesystem;

namespace {

// desktop-file-validate's complaints ("" for none), or nullopt when the tool is missing.
std::optional<std::string> ValidationErrors(const fs::path& file) {
    // The quotes carry blanks in the path, which must hold no single quote itself. 2>&1 brings the
    // complaints written to stderr into the pipe as well.
    const std::string command = "desktop-file-validate '" + file.string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::string out;
    char buffer[512];
    // fread gives 0 at the end of the output, which ends the loop.
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    const int status = ::pclose(pipe);
    // 127 is the shell's status for a command it cannot find, so a missing tool is not mistaken
    // for a bad entry.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        return std::nullopt;
    // Warnings and hints pass as long as the status is 0 and the word "error" does not occur.
    return status == 0 && out.find("error") == std::string::npos ? std::string() : out;
}

// Without the tool this checks nothing and the test goes on, so the suite does not depend on it
// being installed.
void ExpectValid(const fs::path& file) {
    if (auto errors = ValidationErrors(file)) {
        EXPECT_EQ(*errors, "") << file;
    }
}

// A user's home, its autostart folder and one system configuration folder of its own.
class AtLoginTest : public testing::Test {
protected:
    // The body runs after the members are built, so home and systemDirs have already set the
    // environment that is read here.
    AtLoginTest() {
        places = AutostartPlacesFromEnvironment();
        fs::create_directories(home.home() + "/bin");
    }

    fs::path userEntry() const { return places.userDir / kAutostartFileName; }
    // XDG_CONFIG_DIRS names a single folder in this fixture, so front() is the only one.
    fs::path systemEntry() const { return places.systemDirs.front() / kAutostartFileName; }
    // Characters the Exec quoting must carry: a blank, a quote, a dollar, a percent sign.
    std::string exe() const { return home.home() + "/bin/my \"yorvel\" $5 100%/yorvel32"; }

    // exec goes in as it stands, so a caller must quote it the way an Exec line needs.
    void WriteSystemEntry(const std::string& exec) {
        fs::create_directories(systemEntry().parent_path());
        WriteFileText(systemEntry().string(),
                      "[Desktop Entry]\nType=Application\nName=Yorvel\nExec=" + exec + "\n");
    }

    // An entry without Exec gives an empty list, which cannot equal an expected list that begins
    // with the program.
    std::vector<std::string> UserExecArguments() const {
        const auto exec = DesktopEntryValue(ReadFileText(userEntry().string()), "Exec");
        return exec ? DesktopExecArguments(*exec) : std::vector<std::string>{};
    }

    // The order of these members matters: systemDirs calls home.home() in its initializer, so home
    // must be declared, and thereby built, before it.
    ScopedUserHome home;
    ScopedEnv systemDirs{"XDG_CONFIG_DIRS", home.home() + "/etc-xdg"};
    AutostartPlaces places;
};

// Both variables are first taken as set; then one is missing and the other holds a relative path.
TEST_F(AtLoginTest, PlacesFollowTheEnvironment) {
    EXPECT_EQ(places.userDir, fs::path(home.configDir()) / "autostart");
    EXPECT_EQ(places.systemDirs, std::vector<fs::path>{fs::path(home.home()) / "etc-xdg/autostart"});
    ScopedEnv unset("XDG_CONFIG_DIRS", std::nullopt);
    // The XDG rules ask for absolute paths, so a relative value is passed over and .config in the
    // home is used, as if nothing were set.
    ScopedEnv relative("XDG_CONFIG_HOME", "relative/config");
    const AutostartPlaces defaults = AutostartPlacesFromEnvironment();
    EXPECT_EQ(defaults.userDir, fs::path(home.home()) / ".config/autostart");
    EXPECT_EQ(defaults.systemDirs, std::vector<fs::path>{"/etc/xdg/autostart"});
}

// Each choice makes a round trip: written with a path full of special characters, validated, then
// read back both as a choice and as a list of arguments.
TEST_F(AtLoginTest, EachChoiceWritesAValidEntryThatReadsBack) {
    struct Case {
        AtLoginChoice choice;
        std::vector<std::string> args;  // after the program
    };
    const Case cases[] = {
        {AtLoginChoice::notify, {"--notify", "--daily"}},
        {AtLoginChoice::window, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(AtLoginChoiceName(c.choice));
        // nullopt means success; a failure would bring a message instead.
        ASSERT_EQ(SetAtLoginChoice(places, exe(), c.choice), std::nullopt);
        ExpectValid(userEntry());
        EXPECT_EQ(ReadAtLoginChoice(places), c.choice);
        // The expected list holds the bare path, so equality shows that quoting and unquoting
        // cancel out: "$5" and "100%" come back as they were.
        std::vector<std::string> expected{exe()};
        expected.insert(expected.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(UserExecArguments(), expected);
        // A program removed leaves an entry that the desktop passes over.
        EXPECT_EQ(DesktopEntryValue(ReadFileText(userEntry().string()), "TryExec"), exe());
        // A Hidden=true left in the entry would switch it off whatever its Exec says.
        EXPECT_EQ(DesktopEntryValue(ReadFileText(userEntry().string()), "Hidden"), std::nullopt);
    }
    // Nothing else but our entry would start the program: off takes the entry away.
    ASSERT_EQ(SetAtLoginChoice(places, exe(), AtLoginChoice::off), std::nullopt);
    // symlink_status does not follow links, so even a link that leads nowhere would count as still
    // there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(userEntry())));
    EXPECT_EQ(ReadAtLoginChoice(places), AtLoginChoice::off);
    // Off with nothing there is no error.
    EXPECT_EQ(SetAtLoginChoice(places, exe(), AtLoginChoice::off), std::nullopt);
}

// Taking the user's entry away is not enough here, as the system's would then count again. Off
// therefore writes a user entry of the same name with Hidden=true.
TEST_F(AtLoginTest, OffHidesASystemWideEntry) {
    WriteSystemEntry("yorvel32 --notify");
    EXPECT_EQ(ReadAtLoginChoice(places), AtLoginChoice::notify);

    ASSERT_EQ(SetAtLoginChoice(places, exe(), AtLoginChoice::off), std::nullopt);
    ExpectValid(userEntry());
    EXPECT_EQ(DesktopEntryValue(ReadFileText(userEntry().string()), "Hidden"), "true");
    EXPECT_EQ(DesktopEntryValue(ReadFileText(userEntry().string()), "TryExec"), std::nullopt)
        << "it hides the system's entry whatever becomes of the program";
    EXPECT_EQ(ReadAtLoginChoice(places), AtLoginChoice::off);

    // The user's entry wins over the system's either way, and off hides it again.
    ASSERT_EQ(SetAtLoginChoice(places, exe(), AtLoginChoice::window), std::nullopt);
    // The system's entry still says notify, so reading window shows that the user's entry is the
    // one that counts.
    EXPECT_EQ(ReadAtLoginChoice(places), AtLoginChoice::window);
    ASSERT_EQ(SetAtLoginChoice(places, exe(), AtLoginChoice::off), std::nullopt);
    EXPECT_EQ(DesktopEntryValue(ReadFileText(userEntry().string()), "Hidden"), "true");
    EXPECT_EQ(ReadFileText(systemEntry().string()).find("Hidden"), std::string::npos) << "never touched";
}

// Works on the text alone, without files: which keys decide, in which group, and how the command
// is split into arguments.
TEST_F(AtLoginTest, WhatAnEntrySays) {
    struct Case {
        const char* name;
        const char* text;
        AtLoginChoice expected;
    };
    // --notify counts only as an argument of its own. In "/x/--notify" the quotes make it part of
    // the program's path, so that entry opens the window. An entry without Exec starts nothing and
    // reads as off.
    const Case cases[] = {
        {"plain command", "[Desktop Entry]\nExec=yorvel32\n", AtLoginChoice::window},
        {"notification", "[Desktop Entry]\nExec=\"/opt/a b/yorvel32\" --notify\n", AtLoginChoice::notify},
        {"hidden", "[Desktop Entry]\nExec=yorvel32 --notify\nHidden=true\n", AtLoginChoice::off},
        {"switched off in GNOME", "[Desktop Entry]\nExec=yorvel32\nX-GNOME-Autostart-enabled=false\n",
         AtLoginChoice::off},
        {"no command", "[Desktop Entry]\nName=Yorvel\n", AtLoginChoice::off},
        {"--notify quoted into the program's name", "[Desktop Entry]\nExec=\"/x/--notify\"\n", AtLoginChoice::window},
        {"other groups do not count",
         "[Desktop Entry]\nExec=yorvel32\n[Desktop Action quiet]\nExec=yorvel32 --notify\nHidden=true\n",
         AtLoginChoice::window},
        {"blanks around = and a comment", "# mine\n[Desktop Entry]\nExec = yorvel32  --notify\n",
         AtLoginChoice::notify},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AtLoginChoiceOfEntry(c.text), c.expected);
    }
}

// Reading the choice through the terminal also renews an entry that has --notify without --daily,
// but only when its text is otherwise just what the program writes.
TEST_F(AtLoginTest, AnEntryForTheNotificationAtLoginOnlyBecomesTheDailyOne) {
    const std::string daily = AtLoginEntryText(AtLoginChoice::notify, exe());
    std::string earlier = daily;
    // " --daily" is eight characters, blank included, so a line ending in "--notify --daily" now
    // ends in "--notify". The assertion below makes sure that the line really ended there.
    earlier.replace(earlier.find(" --daily"), 8, "");
    ASSERT_NE(earlier.find("--notify\n"), std::string::npos) << earlier;
    // One added line is enough for the text to differ from a generated entry, so it must be left
    // as it is.
    const std::string edited = earlier + "X-Mine=true\n";
    struct Case {
        const char* name;
        std::string before;
        // renewed tells whether the file's text must become the daily one; dailyAfter is what
        // ReadAtLoginDaily must say afterwards, changed or not.
        bool renewed;
        bool dailyAfter;
    };
    const Case cases[] = {
        {"written by the earlier version", earlier, true, true},
        {"already daily", daily, false, true},
        {"edited by the user", edited, false, false},
        {"the window", AtLoginEntryText(AtLoginChoice::window, exe()), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(places.userDir);
        WriteFileText(userEntry().string(), c.before);
        // Through the terminal, which reads the choice as the Options menu does.
        const Output printed = RunTerminal({"--at-login"}, {"yorvel32", home.configDir() + "/yorvel32.INI",
                                                            home.home() + "/elsewhere/yorvel32"});
        EXPECT_EQ(printed.status, kExitOk);
        EXPECT_EQ(ReadFileText(userEntry().string()), c.renewed ? daily : c.before)
            << "the entry keeps the program it named";
        EXPECT_EQ(ReadAtLoginDaily(places), c.dailyAfter);
    }
    // The arguments are still the daily ones, but a hidden entry starts nothing and so is not
    // daily.
    WriteFileText(userEntry().string(), daily + "Hidden=true\n");
    EXPECT_FALSE(ReadAtLoginDaily(places));
}

// Covers an entry that is a link to a file kept elsewhere: reading follows the link, while writing
// and removing act on the link alone.
TEST_F(AtLoginTest, ALinkIsNeverWrittenThrough) {
    const std::string elsewhere = home.home() + "/dotfiles/yorvel32.desktop";
    fs::create_directories(fs::path(elsewhere).parent_path());
    const std::string handWritten = "[Desktop Entry]\nType=Application\nName=Yorvel\nExec=yorvel32\n";
    WriteFileText(elsewhere, handWritten);
    fs::create_directories(places.userDir);
    fs::create_symlink(elsewhere, userEntry());
    EXPECT_EQ(ReadAtLoginChoice(places), AtLoginChoice::window) << "read as the desktop reads it";

    ASSERT_EQ(SetAtLoginChoice(places, exe(), AtLoginChoice::notify), std::nullopt);
    // symlink_status is needed here: status would follow a link that was still in place and report
    // the regular file behind it.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(userEntry()))) << "the link is replaced";
    EXPECT_EQ(ReadFileText(elsewhere), handWritten);
    EXPECT_EQ(ReadAtLoginChoice(places), AtLoginChoice::notify);

    // The link is put back for the second half, because the write above left a regular file in its
    // place.
    fs::remove(userEntry());
    fs::create_symlink(elsewhere, userEntry());
    ASSERT_EQ(SetAtLoginChoice(places, exe(), AtLoginChoice::off), std::nullopt);
    // No system entry exists in this test, so off removes the user's entry and has nothing to
    // hide.
    EXPECT_FALSE(fs::exists(fs::symlink_status(userEntry())));
    EXPECT_EQ(ReadFileText(elsewhere), handWritten) << "only the link goes";
}

// Whatever stands in the entry's place without being the program's own must survive both a removal
// and a write, and the message must name the path and the reason.
TEST_F(AtLoginTest, WhatIsNotOursStaysAndIsReported) {
    struct Case {
        const char* name;
        // Puts the obstacle at the entry's path, in a folder just emptied. A plain function
        // pointer will do, as the lambdas capture nothing.
        void (*make)(const fs::path& entry);
        const char* says;
    };
    const Case cases[] = {
        {"another program's entry",
         [](const fs::path& entry) { WriteFileText(entry.string(), "[Desktop Entry]\nExec=/usr/bin/other\n"); },
         "starts another program"},
        {"a folder", [](const fs::path& entry) { fs::create_directory(entry); }, "not an entry this program can read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case: the file left by the first would stand in the way of the folder
        // the second makes.
        fs::remove_all(places.userDir);
        fs::create_directories(places.userDir);
        c.make(userEntry());
        // Compared after each attempt, so an entry that was removed or replaced by something of
        // another kind is noticed.
        const auto before = fs::status(userEntry()).type();
        // off tries to take the entry away and window tries to write it; both must be refused.
        for (AtLoginChoice choice : {AtLoginChoice::off, AtLoginChoice::window}) {
            const auto message = SetAtLoginChoice(places, exe(), choice);
            // ASSERT and not EXPECT, because the next lines dereference the message.
            ASSERT_TRUE(message);
            EXPECT_NE(message->find(userEntry().string()), std::string::npos) << *message;
            EXPECT_NE(message->find(c.says), std::string::npos) << *message;
            EXPECT_EQ(fs::status(userEntry()).type(), before);
        }
    }
    // Relies on the folder being the last case in the table: it is still there now, and equality
    // with the end iterator means that it is empty.
    EXPECT_EQ(fs::directory_iterator(userEntry()), fs::directory_iterator()) << "nothing put into the folder";
}

TEST_F(AtLoginTest, AFolderThatCannotBeMadeIsAClearError) {
    // A file where the autostart folder should be.
    WriteFileText(places.userDir.string(), "");
    const auto message = SetAtLoginChoice(places, exe(), AtLoginChoice::notify);
    ASSERT_TRUE(message);
    // The message must name the folder that stood in the way, so that the user can find it.
    EXPECT_NE(message->find(places.userDir.string()), std::string::npos) << *message;
}

// The terminal's --at-login, through the same command line the program parses.
class AtLoginTerminalTest : public AtLoginTest {
protected:
    // Passes the path from exe(), the same one the fixture's tests give to SetAtLoginChoice.
    Output Run(const std::vector<std::string>& args) {
        return RunTerminal(args, {"yorvel32", home.configDir() + "/yorvel32.INI", exe()});
    }
};

// The steps share one home and build on each other: each bare --at-login prints what the step
// before it left, so their order matters. Setting a choice prints nothing, and both the form with
// a blank and the form with = are used.
TEST_F(AtLoginTerminalTest, PrintsAndMakesTheChoice) {
    struct Step {
        std::vector<std::string> args;
        int status;
        const char* out;
    };
    const Step steps[] = {
        {{"--at-login"}, kExitOk, "off\n"},
        {{"--at-login", "notify"}, kExitOk, ""},
        {{"--at-login"}, kExitOk, "notify\n"},
        {{"--at-login=window"}, kExitOk, ""},
        {{"--at-login"}, kExitOk, "window\n"},
        {{"--at-login", "off"}, kExitOk, ""},
        {{"--at-login"}, kExitOk, "off\n"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::PrintToString(s.args));
        const Output r = Run(s.args);
        EXPECT_EQ(r.status, s.status);
        EXPECT_EQ(r.out, s.out);
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(AtLoginTerminalTest, BadWordsAndFailuresAreErrors) {
    // An unknown word, an option where the word should be, --daily without --notify, and an empty
    // value after =. In the last case "x.evt" must not be taken as the missing word.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--at-login", "always"},
                                                 {"--at-login", "--list"},
                                                 {"--daily"},
                                                 {"--list", "--daily"},
                                                 {"--at-login=", "x.evt"}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        const Output r = Run(args);
        EXPECT_EQ(r.status, kExitUsage);
        EXPECT_EQ(r.out, "");
        // rfind with position 0 can match only at the start, so this checks the prefix.
        EXPECT_EQ(r.err.rfind("yorvel32: ", 0), 0u) << r.err;
    }

    // The command line is right this time but the folder cannot be made, so the status must be the
    // file error and not the usage one.
    WriteFileText(places.userDir.string(), "");
    const Output r = Run({"--at-login", "window"});
    EXPECT_EQ(r.status, kExitFileError);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("yorvel32: ", 0), 0u) << r.err;
    // Exactly one line break: the failure is reported as a single line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

}  // namespace
