// The listing at the edges: any 32-bit number of warning days, names that pass through links.
#include <unistd.h>

#include <filesystem>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>

#include "app/terminal/listing.h"
#include "model/datecode.h"
#include "model/eventlist.h"
#include "model/upcoming.h"
#include "tests/support/eventfiles.h"
#include "tests/support/testenv.h"

namespace {

constexpr DateCode kToday = 19960601;
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

class ListingFaultsTest : public testing::Test {
protected:
    void SetUp() override { SetTodayForTesting(kToday); }
    void TearDown() override { SetTodayForTesting(std::nullopt); }

    // The messages of the listed rows, from the terminal's tab-separated lines (the fifth field).
    std::vector<std::string> Listed(const std::vector<std::string>& args, int& status) {
        TerminalContext context{"yorvel32", home.configDir() + "/yorvel32.INI"};
        std::ostringstream out, err;
        status = RunTerminalCommand(args, context, out, err).value_or(-1);
        std::vector<std::string> messages;
        std::istringstream lines(out.str());
        std::string line;
        std::getline(lines, line);  // the date line
        while (std::getline(lines, line)) {
            std::size_t at = 0;
            // Weekday, month, day with year, and years each end in a tab, so four hops land on the
            // message and the next tab ends it. A blank years field still has its tab, which keeps
            // the count right.
            for (int field = 0; field < 4; ++field) at = line.find('\t', at) + 1;
            messages.push_back(line.substr(at, line.find('\t', at) - at));
        }
        return messages;
    }

    ScopedUserHome home;
    ScopedTempDir dir;
};

}  // namespace

// A limit beyond every date lists every event, one before today nothing from today on; the
// window's rows and the terminal's agree for the whole 32-bit range.
TEST_F(ListingFaultsTest, AnyNumberOfWarningDays) {
    // One list feeds both sides: BuildUpcomingRows reads it directly, the terminal reads it back
    // from the file.
    CEventList list;
    list.AddEvent(Birthday, 19600601, "today");
    list.AddEvent(Birthday, 19600602, "tomorrow");
    // This day passed yesterday, so it is next due on 31 May 1997, 364 days ahead and inside the
    // limit of 365.
    list.AddEvent(Birthday, 19600531, "in a year");
    list.AddEvent(Alarm, 99991231, "year 9999");
    // 31 December of the year 214748. The largest 32-bit number, 2147483647, would have month 36,
    // so no later day fits in a code.
    list.AddEvent(Alarm, 2147481231, "last day of the codes");
    const std::string path = dir.file("edges.evt");
    WriteEventFile(path, list);

    using Rows = std::vector<std::string>;
    const Rows upToAYear = {"today", "tomorrow", "in a year"};
    const Rows upTo9999 = {"today", "tomorrow", "in a year", "year 9999"};
    const Rows all = {"today", "tomorrow", "in a year", "year 9999", "last day of the codes"};
    struct Case {
        const char* name;
        std::int32_t days;
        Rows rows;
    };
    // Day counts run from kToday. 31 December 9999 is 2923248 days away, so 2920000 falls short of
    // it and 3000000 passes it. The last code is exactly 77706285 days away, hence the cases one
    // day to either side.
    const Case cases[] = {
        {"smallest", kMin, {}},
        {"a billion back", -1000000000, {}},
        {"just before the first code's year", -79164274, {}},
        {"back to year -3, no two-digit year", -730000, {}},
        {"yesterday", -1, {}},
        {"today", 0, {"today"}},
        {"tomorrow", 1, {"today", "tomorrow"}},
        {"a year", 365, upToAYear},
        {"to year 9990", 2920000, upToAYear},
        {"past year 10000", 3000000, upTo9999},
        {"the day before the last code", 77706284, upTo9999},
        {"the last code", 77706285, all},
        {"past the codes", 77706286, all},
        {"a hundred million", 100000000, all},
        {"a billion", 1000000000, all},
        {"largest", kMax, all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.days) + " days");
        Rows window;
        for (const UpcomingRow& row : BuildUpcomingRows(list, kToday, c.days, false))
            window.emplace_back(row.message);
        EXPECT_EQ(window, c.rows);

        // --days takes no count below 0; the settings file still may.
        int status = -1;
        // A settings file written for a negative case stays in place for the later ones. They pass
        // --days, which goes before the settings.
        if (c.days < 0) {
            WriteFileText(home.configDir() + "/yorvel32.INI",
                          "[Event Codes]\r\nWarning Days=" + std::to_string(c.days) + "\r\n");
            EXPECT_EQ(Listed({"--list", path, "--tsv"}, status), c.rows);
        } else {
            EXPECT_EQ(Listed({"--list", path, "--days", std::to_string(c.days), "--tsv"}, status), c.rows);
        }
        // Several cases expect no rows, which a failed run would give as well; the status tells
        // the two apart.
        EXPECT_EQ(status, kExitOk);
    }
}

// "bl/../x.evt" is where the system takes it: up from where the link bl leads.
TEST_F(ListingFaultsTest, DotDotAfterALinkListsTheFileTheSystemReads) {
    // bl/.. leads to deep, where x.evt lies. Shortening the name as mere text would give x.evt at
    // the top, where there is none, so that mistake fails the test.
    std::filesystem::create_directories(dir.file("deep/sub"));
    WriteEvents(dir, "deep/x.evt", {{Birthday, 19600602, "deep file"}});
    // A link's relative target counts from the folder that holds the link, so it does not depend
    // on the current folder.
    ASSERT_EQ(::symlink("deep/sub", dir.file("bl").c_str()), 0);

    ScopedCurrentDir cwd(dir.path());
    ASSERT_TRUE(cwd.entered());
    struct Case {
        const char* name;
        std::string file;
    };
    const Case cases[] = {
        {"relative", "bl/../x.evt"},
        {"absolute", dir.file("bl/../x.evt")},
        {"dot and doubled slashes", "./bl//./../x.evt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int status = -1;
        EXPECT_EQ(Listed({"--list", c.file, "--tsv"}, status), std::vector<std::string>{"deep file"});
        EXPECT_EQ(status, kExitOk);
    }
    // Going back is checked while the folder still exists, since `dir` is destroyed only after the
    // test body.
    ASSERT_TRUE(cwd.Leave());
}
