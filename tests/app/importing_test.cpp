// --import and --export-ics against real files in a temporary folder.
#include "app/terminal/importing.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>
#include <tuple>

#include <gtest/gtest.h>

#include "app/terminal/listing.h"
#include "interchange/merge.h"
#include "model/eventlist.h"
#include "tests/support/addressbook.h"
#include "tests/support/eventfiles.h"
#include "tests/support/testenv.h"
#include "tests/app/terminalrun.h"

namespace {

using Event = std::tuple<std::int32_t, DateCode, std::string>;

// Gives expected events the shape and order of those from EventsIn, so the two vectors compare
// with ==. Tuples sort by type, then date code, then message. Duplicates stay in, so an event
// stored twice shows up as a difference.
std::vector<Event> Sorted(const std::vector<CEventList::NewEvent>& events) {
    std::vector<Event> out;
    for (const auto& e : events) out.emplace_back(e.type, e.dateCode, e.message);
    std::sort(out.begin(), out.end());
    return out;
}

// gtest builds a new fixture for each test, so each starts with its own home and folder. Today is
// fixed before the body and released after it, because the override would otherwise still hold for
// the tests that follow.
class ImportCommandTest : public testing::Test {
protected:
    void SetUp() override { SetTodayForTesting(19960601); }
    void TearDown() override { SetTodayForTesting(std::nullopt); }

    // The settings path lies in the scoped home. A test that needs a file used last writes its INI
    // there before calling this; without one there is no file to fall back on.
    Output Run(const std::vector<std::string>& args) {
        return RunTerminal(args, {"yorvel32", home.configDir() + "/yorvel32.INI"});
    }

    // The events of an event file, sorted, as the program reads them.
    std::vector<Event> EventsIn(const std::string& path) {
        CEventList list;
        // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and do not
        // compile in a function that returns one. After a failed load the code goes on with
        // whatever the list holds.
        EXPECT_EQ(LoadEvents(path, list), std::nullopt) << path;
        std::vector<Event> out;
        for (const EventEntry& e : list) out.emplace_back(e.m_nType, e.m_nDateCode, e.m_strMessage);
        std::sort(out.begin(), out.end());
        return out;
    }

    ScopedUserHome home;
    ScopedTempDir dir;
};

// The 300 contacts split into 240 with a date and 60 without. The message names ten of those
// skipped and counts the rest: 10 + 50 = 60.
TEST_F(ImportCommandTest, AnAddressBookMakesAMissingFileAndASecondImportAddsNothing) {
    const GeneratedAddressBook book = MakeAddressBook(300);
    const std::string source = dir.file("contacts.txt");  // the name says nothing of the kind
    WriteFileText(source, book.text);
    const std::string target = dir.file("new.evt");

    Output first = Run({"--import", source, target});
    EXPECT_EQ(first.status, 0) << first.err;
    const std::string skipped = " Skipped: No date 4, No date 9, No date 14, No date 19, No date 24, No date 29, "
                                "No date 34, No date 39, No date 44, No date 49 and 50 more.";
    EXPECT_EQ(first.out, "Added 240 events. 60 contacts had no date that could be read." + skipped + "\n");
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(EventsIn(target), Sorted(book.events));

    // Taken between the two runs: equal bytes at the end show that the second import left contents
    // and order alone. The second run also covers the --import=SOURCE spelling.
    const std::vector<std::uint8_t> written = ReadFileBytes(target);
    Output again = Run({"--import=" + source, target});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "Added no events. 240 were there already. 60 contacts had no date that could be read." + skipped +
                             "\n");
    EXPECT_EQ(ReadFileBytes(target), written);
}

TEST_F(ImportCommandTest, AnImportThatAddsNothingMakesNoFile) {
    const std::string source = dir.file("undated.vcf");
    // The card has a name but no date, so there is no event to add. That still counts as success
    // with status 0, and the message tells the user why no file appeared.
    WriteFileText(source, "BEGIN:VCARD\nVERSION:3.0\nFN:Nobody\nEND:VCARD\n");
    const std::string target = dir.file("new.evt");

    Output result = Run({"--import", source, target});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Added no events. 1 contact had no date that could be read. Skipped: Nobody. " + target +
                              " was not made.\n");
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(ImportCommandTest, WithoutAFileTheEventsJoinTheFileUsedLast) {
    // This event equals Mum's card in kind, date and name, so it counts as there already and only
    // Dad is new. The command names no target, so File1 in the settings decides which file grows.
    const std::string target = WriteEvents(dir, "last.evt", {{Birthday, 19600315, "Mum"}});
    WriteFileText(home.configDir() + "/yorvel32.INI", "[Recent File List]\nFile1=" + target + "\n");
    const std::string source = dir.file("one.vcf");
    WriteFileText(source, "BEGIN:VCARD\nVERSION:3.0\nFN:Mum\nBDAY:1960-03-15\nEND:VCARD\n"
                          "BEGIN:VCARD\nVERSION:3.0\nFN:Dad\nBDAY:1958-11-02\nEND:VCARD\n");

    Output result = Run({"--import", source});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Added 1 event. 1 was there already.\n");
    EXPECT_EQ(EventsIn(target), (std::vector<Event>{{Birthday, 19581102, "Dad"}, {Birthday, 19600315, "Mum"}}));
}

TEST_F(ImportCommandTest, AnUnreadableSourceOrTargetIsOneLineAndLeavesTheFileAsItWas) {
    const std::string good = dir.file("good.vcf");
    WriteFileText(good, "BEGIN:VCARD\nVERSION:3.0\nFN:Ann\nBDAY:1960-03-15\nEND:VCARD\n");
    const std::string notes = dir.file("notes.vcf");
    WriteFileText(notes, "Shopping: milk, bread\n");
    const std::string target = WriteEvents(dir, "keep.evt", {{Birthday, 19600315, "Mum"}});
    const std::string damaged = dir.file("damaged.evt");
    WriteFileText(damaged, "not an event file at all");
    ::mkdir(dir.file("folder.evt").c_str(), 0700);
    const std::string huge = dir.file("huge.vcf");  // sparse: no disk space taken
    WriteFileText(huge, "");
    std::filesystem::resize_file(huge, kMaxImportBytes + 1);

    // An empty `file` means there is nothing to compare afterwards. `line` is searched for inside
    // the error text, so a case that gives only a path leaves the wording after it open.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string file;  // left as it was
        std::string line;
    };
    // The cases share the files made above. The one without a used file holds only because nothing
    // in this test writes a settings file.
    const Case cases[] = {
        {"missing source", {"--import", dir.file("gone.vcf"), target}, target, dir.file("gone.vcf") + " was not found."},
        {"a folder as source", {"--import", dir.path(), target}, target, dir.path()},
        {"a source over the size cap", {"--import", huge, target}, target, huge + " is too large to be read."},
        {"neither contacts nor calendar", {"--import", notes, target}, target,
         notes + ": This file is neither an address book (vCard) nor a calendar (iCalendar)."},
        {"an event file as source", {"--import", target, target}, target, target + ": This file is neither"},
        {"target of another format", {"--import", good, damaged}, damaged, damaged + ": Unexpected file format."},
        {"target is a folder", {"--import", good, dir.file("folder.evt")}, "", dir.file("folder.evt")},
        {"no file used yet", {"--import", good}, "", "no event file has been used yet; name one"},
        {"an empty source name", {"--import", "", target}, target, "'' was not found."},
        {"an empty file name", {"--import", good, ""}, "", "'' was not found."},
        {"target in a missing folder", {"--import", good, dir.file("no/such.evt")}, "", dir.file("no/such.evt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = c.file.empty() ? "" : ReadFileText(c.file);
        Output result = Run(c.args);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_TRUE(result.err.starts_with("yorvel32: ")) << result.err;
        EXPECT_NE(result.err.find(c.line), std::string::npos) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        if (!c.file.empty()) {
            EXPECT_EQ(ReadFileText(c.file), before);
        }
    }
    // The case aimed at no/such.evt must not leave behind a folder made on the way to its failure.
    EXPECT_FALSE(std::filesystem::exists(dir.file("no")));
}

TEST_F(ImportCommandTest, TheExportOnStandardOutputImportsAsTheSameEvents) {
    // Holds the texts and dates that strain the round trip: iCalendar escapes semicolons and
    // commas in text, and 29 February exists only in leap years. The last literal is split because
    // \xDF followed directly by an e would be read as one longer hex escape.
    const std::vector<CEventList::NewEvent> events = {
        {Birthday, 19600315, "Mum"},
        {Anniversary, 19900704, "Wedding; \"big\" one, with a comma"},
        {Alarm, 19961224, "Presents"},
        {AnnualHideYears, 20000229, "Leap day"},
        {AnnualShowYears, 19450508, "Stra\xDF" "enfest"},  // Windows-1252 in an old file
    };
    const std::string source = WriteEvents(dir, "mine.evt", events);
    Output exported = Run({"--export-ics", source});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_TRUE(exported.out.starts_with("BEGIN:VCALENDAR\r\n")) << exported.out;
    EXPECT_EQ(exported.err, "");

    const std::string ics = dir.file("mine.ics");
    WriteFileText(ics, exported.out);
    Output imported = Run({"--import", ics, dir.file("copy.evt")});
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, "Added 5 events.\n");
    std::vector<CEventList::NewEvent> expected = events;
    // Counts on the event with the \xDF byte standing last in `events`. That single byte returns
    // as the two bytes C3 9F, so only this message differs from what was exported.
    expected.back().message = "Stra\xC3\x9F" "enfest";  // comes back as UTF-8
    EXPECT_EQ(EventsIn(dir.file("copy.evt")), Sorted(expected));

    Output missing = Run({"--export-ics", dir.file("gone.evt")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "yorvel32: " + dir.file("gone.evt") + " was not found.\n");
}

// None of the named files is created here, yet the complaints are about the options: a wrong
// combination is reported ahead of a missing file.
TEST_F(ImportCommandTest, OptionsThatDoNotGoTogether) {
    struct Case { std::vector<std::string> args; std::string line; };
    const Case cases[] = {
        {{"--import"}, "--import needs an address book or a calendar to read"},
        {{"--import", "a.vcf", "--list"}, "--import takes a source and an event file, nothing else"},
        {{"--import", "a.vcf", "--export-ics"}, "--import takes a source and an event file, nothing else"},
        {{"--export-ics", "--days", "3"}, "--export-ics takes an event file and nothing else"},
        {{"--export-ics", "a.evt", "b.evt"}, "only one event file can be listed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Output result = Run(c.args);
        EXPECT_EQ(result.status, kExitUsage);
        EXPECT_EQ(result.err, "yorvel32: " + c.line + "\nTry 'yorvel32 --help'.\n");
    }
}

}  // namespace
