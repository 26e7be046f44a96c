/*
 * Saves, loads and removes the server settings that a profile keeps for each event file. The test
 * is one sequence on a shared profile: three settings are saved, read back and listed through
 * CProfileText, then a fourth file joins the first one's account, and last the first file's
 * setting is removed. Later checks rest on the earlier saves, so the order of the steps matters.
 */
#include <gtest/gtest.h>

#include "platform/core/profiletext.h"
#include "platform/core/settingskeys.h"
#include "sync/serversetting.h"
#include "sync/statefile.h"
#include "tests/support/testenv.h"

namespace {

using calsync::ServerSetting;

// A field added to ServerSetting has to be added here too, or its loss on the way through the
// profile would go unnoticed.
bool operator==(const ServerSetting& a, const ServerSetting& b) {
    return a.address == b.address && a.user == b.user && a.calendarUrl == b.calendarUrl &&
           a.calendarName == b.calendarName && a.contacts == b.contacts && a.addressBooks == b.addressBooks;
}

// One section per event file, told apart by the file's own path, letter case and "]" included.
TEST(ServerSetting, OnePerEventFile) {
    ScopedTempDir dir;
    const std::string profile = dir.file("yorvel32.INI");
    const std::string files[] = {dir.file("birthdays.evt"), dir.file("Birthdays.evt"), dir.file("odd ] name.evt")};
    const ServerSetting settings[] = {
        {"https://dav.example/", "ann", "https://dav.example/ann/yorvel-birthdays-evt/", "Yorvel: birthdays.evt"},
        {"http://127.0.0.1:5232/", "", "http://127.0.0.1:5232/bob/phone/", "Phone"},
        {"https://x.example/dav/", "cy", "https://x.example/dav/cy/c/", "C", true,
         {"https://x.example/dav/cy/contacts/", "https://x.example/dav/cy/work%20mates/"}},
    };
    // All three are saved before the first is read, so that a save which overwrote another file's
    // section would show.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(calsync::SaveServerSetting(profile, files[i], settings[i]));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(files[i]);
        const std::optional<ServerSetting> back = calsync::LoadServerSetting(profile, files[i]);
        ASSERT_TRUE(back);
        // EXPECT_EQ would look for the operator from inside gtest's templates, where the one in
        // this unnamed namespace is not found.
        EXPECT_TRUE(*back == settings[i]);
    }
    EXPECT_EQ(ReadFileText(profile).find("secret"), std::string::npos);
    EXPECT_FALSE(calsync::LoadServerSetting(profile, dir.file("other.evt")));
    EXPECT_EQ(ReadFileText(profile).find("Contacts=0"), std::string::npos) << "no choice made, none written";

    // A section written before address books were followed reads as not following them.
    const std::string older = dir.file("older.INI");
    // Written by hand without the contacts keys. The head ends in the PathHash of the event file's
    // path, and File repeats that path in full.
    WriteFileText(older, "[Calendar Server " + calsync::PathHash(files[0]) + "]\nFile=" + files[0] +
                             "\nAddress=https://dav.example/\nUser=ann\nCalendar=https://dav.example/ann/c/\n"
                             "CalendarName=C\n");
    const std::optional<ServerSetting> old = calsync::LoadServerSetting(older, files[0]);
    ASSERT_TRUE(old);
    EXPECT_FALSE(old->contacts);
    EXPECT_TRUE(old->addressBooks.empty());

    // How the terminal finds, without the sync's code, whether a file has a server at all.
    const CProfileText text(ReadFileText(profile) + "[Calendar Server]\nFile=x\n[Event Codes]\nFile=y\n");
    // The two sections appended to the text are near misses, one with the head but no hash and one
    // of another name; neither may be listed. The others come in the order they were saved.
    std::vector<std::string> found;
    for (const std::string& section : text.SectionNames(settings::kCalendarServerHead))
        found.push_back(text.LookUp(section, settings::kCalendarServerFile).value_or(""));
    EXPECT_EQ(found, std::vector<std::string>(std::begin(files), std::end(files)));

    // The password is kept once for an account, so it goes only with the account's last file.
    const auto usedElsewhere = [&](int i) {
        return calsync::AccountUsedElsewhere(profile, files[i], settings[i].address, settings[i].user);
    };
    // The file's own section does not count as elsewhere.
    EXPECT_FALSE(usedElsewhere(0));
    // A second file with the same address and user makes the account shared. The same address with
    // the user "bob" is still another account.
    ASSERT_TRUE(calsync::SaveServerSetting(profile, dir.file("more.evt"), settings[0]));
    EXPECT_TRUE(usedElsewhere(0));
    EXPECT_FALSE(usedElsewhere(1));
    EXPECT_FALSE(calsync::AccountUsedElsewhere(profile, files[0], settings[0].address, "bob"));

    // The paths of files[0] and files[1] differ only in letter case, so this also shows that the
    // removal takes the exact one.
    ASSERT_TRUE(calsync::RemoveServerSetting(profile, files[0]));
    EXPECT_FALSE(calsync::LoadServerSetting(profile, files[0]));
    EXPECT_TRUE(calsync::LoadServerSetting(profile, files[1]));
}

}  // namespace
