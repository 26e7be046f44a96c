#include "app/listing.h"

#include <cstdio>
#include <sstream>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "model/datecode.h"
#include "model/eventfile.h"
#include "model/eventlist.h"
#include "platform/core/archive.h"
#include "tests/support/eventfiles.h"
#include "tests/support/testenv.h"

namespace {

struct Output {
    std::optional<int> status;
    std::string out, err;
};

class ListingTest : public testing::Test {
protected:
    void SetUp() override { SetTodayForTesting(19960601); }
    void TearDown() override { SetTodayForTesting(std::nullopt); }

    std::string profile() const { return home.configDir() + "/yorvel32.INI"; }

    Output Run(std::vector<std::string> args) {
        TerminalContext context{"yorvel32", profile()};
        std::ostringstream out, err;
        Output result;
        result.status = RunTerminalCommand(args, context, out, err);
        result.out = out.str();
        result.err = err.str();
        return result;
    }

    // An event file holding these records, written the way the program writes it.
    std::string WriteEvents(const std::string& name, const std::vector<CEventList::NewEvent>& events) {
        CEventList list;
        for (const auto& e : events) list.AddEvent(e.type, e.dateCode, e.message);
        const std::string path = dir.file(name);
        WriteEventFile(path, list);
        return path;
    }

    ScopedUserHome home;
    ScopedTempDir dir;
};

TEST_F(ListingTest, TsvOfTheOneEventFile) {
    const std::string fixture = TestDataPath("one_event.evt");
    EXPECT_EQ(Run({"--list", fixture, "--tsv"}).out, "Saturday - June 01, 1996\n");
    Output all = Run({"--list", fixture, "--all", "--tsv"});
    EXPECT_EQ(all.status, kExitOk);
    EXPECT_EQ(all.out, "Saturday - June 01, 1996\nSaturday\tMarch\t15, 1997\t37\tMum\n");
    EXPECT_EQ(all.err, "");
}

TEST_F(ListingTest, TableIsHeadedAndAligned) {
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
              "Day       Month  Day, Year  Years  Event\n"
              "Saturday  June    01, 1996     26  Wedding\n"
              "Saturday  June    15, 1996         Taxes\n"
              "Monday    July    01, 1996     36  Dad\n");
}

TEST_F(ListingTest, DaysAndAllChooseTheRows) {
    const std::string path = WriteEvents("week.evt", {
        {Birthday, 19600608, "in seven days"},
        {Birthday, 19600609, "in eight days"},
    });
    struct Case { const char* name; std::vector<std::string> args; std::string rows; };
    const Case cases[] = {
        {"default 30 days", {"--list", path, "--tsv"},
         "Saturday\tJune\t08, 1996\t36\tin seven days\nSunday\tJune\t09, 1996\t36\tin eight days\n"},
        {"seven days", {"--list", path, "--days", "7", "--tsv"},
         "Saturday\tJune\t08, 1996\t36\tin seven days\n"},
        {"--days=N form", {"--list", "--days=7", "--tsv", path},
         "Saturday\tJune\t08, 1996\t36\tin seven days\n"},
        {"zero days: today only", {"--list", path, "--days", "0", "--tsv"}, ""},
        {"negative days", {"--list", path, "--days", "-3", "--tsv"}, ""},
        {"all wins over days", {"--list", path, "--days", "0", "--all", "--tsv"},
         "Saturday\tJune\t08, 1996\t36\tin seven days\nSunday\tJune\t09, 1996\t36\tin eight days\n"},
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
    cut.resize(33);
    WriteFileBytes(dir.file("cut.evt"), cut);

    struct Case { const char* name; std::string file; std::string message; };
    const Case cases[] = {
        {"missing", missing, missing + " was not found.\n"},
        {"another format", dir.file("other.evt"), "This file format is not supported\n"},
        {"cut inside a record", dir.file("cut.evt"), "Unexpected file format.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Output result = Run({"--list", c.file, "--tsv"});
        EXPECT_EQ(result.status, kExitFileError);
        EXPECT_EQ(result.err, c.message);
        EXPECT_EQ(result.out, "");
    }
}

// Permissions do not stop root, so a child that has given up its privileges reads the file.
TEST_F(ListingTest, AFileTheUserMayNotReadIsAccessDenied) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to switch to another user";
    const std::string path = dir.file("private.evt");
    WriteFileBytes(path, ReadFileBytes(TestDataPath("one_event.evt")));
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);

    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(77);
        Output result = Run({"--list", path, "--tsv"});
        const bool ok = result.status == kExitFileError &&
                        result.err == "Access to " + path + " was denied.\n" && result.out.empty();
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "could not switch to user 65534";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(ListingTest, BadOptionsGiveUsage) {
    const std::vector<std::vector<std::string>> cases = {
        {"--list", "--days"},
        {"--list", "--days", "seven"},
        {"--list", "--days", "99999999999"},
        {"--list", "--colour"},
        {"--list", "a.evt", "b.evt"},
        {"--frobnicate"},
        {"--send"},
        {"--send", "[open(\"/a.evt\")]", "[open(\"/b.evt\")]"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.back());
        Output result = Run(args);
        EXPECT_EQ(result.status, kExitUsage);
        EXPECT_NE(result.err.find("Usage: yorvel32"), std::string::npos);
        EXPECT_EQ(result.out, "");
    }
}

TEST_F(ListingTest, HelpVersionAndWindowArguments) {
    Output help = Run({"--help"});
    EXPECT_EQ(help.status, kExitOk);
    EXPECT_NE(help.out.find("--list"), std::string::npos);
    Output version = Run({"--version"});
    EXPECT_EQ(version.status, kExitOk);
    EXPECT_EQ(version.out.rfind("yorvel32 ", 0), 0u);
    // A file name alone, or no arguments, is for the window.
    EXPECT_EQ(Run({}).status, std::nullopt);
    EXPECT_EQ(Run({"/home/anna/family.evt"}).status, std::nullopt);
}

TEST_F(ListingTest, TextsFromTheFileCannotBreakTheOutput) {
    const std::string path = WriteEvents("odd.evt", {
        {Birthday, 19600602, "tab\there\nnew line \x1b[2J"},
        {Birthday, 19600603, "caf\xe9"},  // Windows-1252
    });
    Output result = Run({"--list", path, "--tsv"});
    EXPECT_EQ(result.out,
              "Saturday - June 01, 1996\n"
              "Sunday\tJune\t02, 1996\t36\ttab here new line ?[2J\n"
              "Monday\tJune\t03, 1996\t36\tcaf\xc3\xa9\n");
}

TEST_F(ListingTest, SettingsChooseFileAndDays) {
    const std::string path = WriteEvents("week.evt", {
        {Birthday, 19600608, "in seven days"},
        {Birthday, 19600609, "in eight days"},
    });
    const std::string settings =
        "; written by hand\r\n"
        "[Recent File List]\r\nFile1=" + path + "\r\nFile2=/elsewhere/old.evt\r\n"
        "[event codes]\r\nwarning days = 7\r\n";
    WriteFileText(profile(), settings);

    EXPECT_EQ(Run({"--list", "--tsv"}).out,
              "Saturday - June 01, 1996\nSaturday\tJune\t08, 1996\t36\tin seven days\n");
    EXPECT_EQ(Run({"--list", "--tsv", "--days", "8"}).out,
              "Saturday - June 01, 1996\nSaturday\tJune\t08, 1996\t36\tin seven days\n"
              "Sunday\tJune\t09, 1996\t36\tin eight days\n");
    EXPECT_EQ(Run({"--list", "--tsv", "--all"}).out,
              "Saturday - June 01, 1996\nSaturday\tJune\t08, 1996\t36\tin seven days\n"
              "Sunday\tJune\t09, 1996\t36\tin eight days\n");

    WriteFileText(profile(), settings + "Show All=1\r\n");
    EXPECT_EQ(Run({"--list", "--tsv", "--days", "0"}).out,
              "Saturday - June 01, 1996\nSaturday\tJune\t08, 1996\t36\tin seven days\n"
              "Sunday\tJune\t09, 1996\t36\tin eight days\n");
    // The listing only reads.
    EXPECT_EQ(ReadFileText(profile()), settings + "Show All=1\r\n");
}

TEST_F(ListingTest, NoLastFileListsNothing) {
    struct Case { const char* name; std::string settings; };
    const Case cases[] = {
        {"no settings file", ""},
        {"empty File1", "[Recent File List]\nFile1=\n"},
        {"last file deleted", "[Recent File List]\nFile1=" + dir.file("gone.evt") + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.settings.empty()) WriteFileText(profile(), c.settings);
        Output result = Run({"--list", "--tsv"});
        EXPECT_EQ(result.status, kExitOk);
        EXPECT_EQ(result.out, "Saturday - June 01, 1996\n");
        EXPECT_EQ(result.err, "");
    }
}

TEST_F(ListingTest, ProgramListsTheOneEventFile) {
    SetTodayForTesting(std::nullopt);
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
    const std::string next = FormatDayAndYear(NextOccurrence(19600315, today));
    EXPECT_EQ(out, FormatLongDate(today) + "\n" + FormatWeekdayName(NextOccurrence(19600315, today)) +
                       "\tMarch\t" + next + "\t" +
                       std::to_string((NextOccurrence(19600315, today) - 19600315) / 10000) + "\tMum\n");
}

}  // namespace
