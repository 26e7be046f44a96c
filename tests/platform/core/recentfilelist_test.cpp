/*
 * Drives a CRecentFileList of four slots through adding, removing, loading, saving and labelling,
 * and compares whole lists instead of single entries. MakeList supplies the list and Entries
 * copies it slot by slot, with an unused slot as an empty string, so a wrong order and a wrong
 * position both show. The file tests write an ini text, let ReadList or WriteList work on it and
 * compare the result byte for byte or entry by entry. The display tests add paths and ask for the
 * shortened name or the menu label of a slot.
 */
#include "platform/core/recentfilelist.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/core/path.h"
#include "platform/core/profile.h"
#include "tests/support/testenv.h"

namespace {

// The 1 is the number shown for slot 0 in the menu, File%d gives the ini keys File1 to File4, and
// 4 is the number of slots.
CRecentFileList MakeList() { return CRecentFileList(1, "Recent File List", "File%d", 4); }

std::vector<std::string> Entries(const CRecentFileList& list) {
    std::vector<std::string> out;
    // GetSize counts slots, not used entries, so the result has four elements even for an empty
    // list.
    for (int i = 0; i < list.GetSize(); ++i)
        out.push_back(list[i]);
    return out;
}

}  // namespace

TEST(RecentFileList, AddPutsNewestFirstAndDropsTheFifth) {
    auto list = MakeList();
    for (const char* name : {"/d/1.evt", "/d/2.evt", "/d/3.evt", "/d/4.evt", "/d/5.evt"})
        list.Add(name);
    // Five names meet four slots: the oldest, /d/1.evt, falls off the end.
    EXPECT_EQ(Entries(list),
              (std::vector<std::string>{"/d/5.evt", "/d/4.evt", "/d/3.evt", "/d/2.evt"}));
}

TEST(RecentFileList, SameFileMovesToTheTop) {
    struct Case { const char* name; const char* again; std::vector<std::string> expected; };
    // Before the extra Add the list reads 4, 3, 2, 1. A match moves up and nothing is lost; the
    // name in other letter case is new, so /d/1.evt drops out.
    const Case cases[] = {
        {"first stays first", "/d/4.evt", {"/d/4.evt", "/d/3.evt", "/d/2.evt", "/d/1.evt"}},
        {"second", "/d/3.evt", {"/d/3.evt", "/d/4.evt", "/d/2.evt", "/d/1.evt"}},
        // ".." stays in the entry: only the file system may say where it leads.
        {"third, other spelling", "/d/./x/../2.evt",
         {"/d/x/../2.evt", "/d/4.evt", "/d/3.evt", "/d/1.evt"}},
        {"last", "/d/1.evt", {"/d/1.evt", "/d/4.evt", "/d/3.evt", "/d/2.evt"}},
        {"other letter case is another file", "/d/3.EVT",
         {"/d/3.EVT", "/d/4.evt", "/d/3.evt", "/d/2.evt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto list = MakeList();
        for (const char* name : {"/d/1.evt", "/d/2.evt", "/d/3.evt", "/d/4.evt"})
            list.Add(name);
        list.Add(c.again);
        EXPECT_EQ(Entries(list), c.expected);
    }
}

TEST(RecentFileList, SymbolicLinkIsTheSameFile) {
    ScopedTempDir dir;
    WriteFileText(dir.file("a.evt"), "x");
    WriteFileText(dir.file("A.evt"), "y");
    ASSERT_EQ(::symlink(dir.file("a.evt").c_str(), dir.file("link.evt").c_str()), 0);
    auto list = MakeList();
    list.Add(dir.file("a.evt"));
    list.Add(dir.file("A.evt"));
    list.Add(dir.file("link.evt"));
    // The link leads to a.evt, so it replaces that entry under its own spelling, while A.evt is a
    // different file and stays.
    EXPECT_EQ(Entries(list), (std::vector<std::string>{dir.file("link.evt"), dir.file("A.evt"), "", ""}));
}

TEST(RecentFileList, RelativeNameIsStoredFull) {
    ScopedTempDir dir;
    ScopedCurrentDir cwd(dir.path());
    ASSERT_TRUE(cwd.entered());
    auto list = MakeList();
    // The name comes in quotes, which must not end up in the entry.
    list.Add("\"b.evt\"");
    // The folder is left before the entry is read, so the full name must already have been fixed
    // by Add.
    ASSERT_TRUE(cwd.Leave());
    EXPECT_EQ(list[0], dir.file("b.evt"));
}

TEST(RecentFileList, RemoveMovesTheRestUp) {
    auto list = MakeList();
    for (const char* name : {"/d/1.evt", "/d/2.evt", "/d/3.evt", "/d/4.evt"})
        list.Add(name);
    // Indexes start at 0 with the newest, so 1 is /d/3.evt.
    list.Remove(1);
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"/d/4.evt", "/d/2.evt", "/d/1.evt", ""}));
    // An empty slot, an index past the end and a negative one all leave the list unchanged.
    list.Remove(3);
    list.Remove(7);
    list.Remove(-1);
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"/d/4.evt", "/d/2.evt", "/d/1.evt", ""}));
    list.Remove(0);
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"/d/2.evt", "/d/1.evt", "", ""}));
}

TEST(RecentFileList, WriteAndReadThroughTheSettingsFile) {
    ScopedTempDir dir;
    const std::string ini = dir.file("Yorvel.INI");
    WriteFileText(ini,
                  "[Event Codes]\nWarning Days=30\n"
                  "[Recent File List]\nFile1=/old/1.evt\nFile2=/old/2.evt\nFile3=/old/3.evt\n"
                  "File4=/old/4.evt\nStray=kept?\n"
                  "[Settings]\nPreviewPages=2\n");
    auto list = MakeList();
    list.ReadList(ini);
    EXPECT_EQ(Entries(list),
              (std::vector<std::string>{"/old/1.evt", "/old/2.evt", "/old/3.evt", "/old/4.evt"}));

    list.Remove(0);
    list.Remove(0);
    list.Add("/new/a&b.evt");
    list.WriteList(ini);
    // The section is written anew at the end: Stray is gone, the empty fourth slot gets no key,
    // the ampersand is stored as it is, and the other sections keep their text.
    EXPECT_EQ(ReadFileText(ini),
              "[Event Codes]\nWarning Days=30\n"
              "[Settings]\nPreviewPages=2\n"
              "[Recent File List]\nFile1=/new/a&b.evt\nFile2=/old/3.evt\nFile3=/old/4.evt\n");

    auto again = MakeList();
    again.ReadList(ini);
    EXPECT_EQ(Entries(again), Entries(list));
}

TEST(RecentFileList, EmptyListWritesNoSection) {
    ScopedTempDir dir;
    const std::string ini = dir.file("Yorvel.INI");
    // With nothing to store and no ini file, none is created.
    MakeList().WriteList(ini);
    EXPECT_NE(::access(ini.c_str(), F_OK), 0);
    WriteFileText(ini, "[Recent File List]\nFile1=/x.evt\n[Event Codes]\nShow All=0\n");
    // An empty list also takes an existing section out, so old entries cannot return at the next
    // read.
    MakeList().WriteList(ini);
    EXPECT_EQ(ReadFileText(ini), "[Event Codes]\nShow All=0\n");
}

TEST(RecentFileList, ReadKeepsEntriesWhereTheyStand) {
    ScopedTempDir dir;
    const std::string ini = dir.file("Yorvel.INI");
    // Section and key names match in any letter case. File5 lies beyond the four slots and is
    // ignored, and the gaps at 1 and 3 are not closed up.
    WriteFileText(ini, "[recent file list]\nfile2=/b.evt\nFILE4=/d.evt\nFile5=/e.evt\n");
    auto list = MakeList();
    list.ReadList(ini);
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"", "/b.evt", "", "/d.evt"}));
    // Reading a missing file empties the list instead of keeping what was loaded before.
    list.ReadList(dir.file("missing.INI"));
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"", "", "", ""}));
}

TEST(RecentFileList, DisplayNames) {
    struct Case { const char* name; std::string path, currentDir, shown; };
    // The limit is 30 characters. /home/.../family/birthdays.evt is 5 + 4 + 7 + 14 = 30 and just
    // fits; in the deep path a further /c would turn 29 into 31. If the first folder does not fit
    // it goes too, and at last the name stands alone.
    const Case cases[] = {
        {"in the current folder", "/home/anna/documents/family/birthdays.evt",
         "/home/anna/documents/family", "birthdays.evt"},
        {"current folder with trailing slash", "/home/anna/x.evt", "/home/anna/", "x.evt"},
        {"short enough", "/home/anna/x.evt", "/tmp", "/home/anna/x.evt"},
        {"exactly 30", "/home/anna/docs/abcdefghij.evt", "/tmp", "/home/anna/docs/abcdefghij.evt"},
        {"middle left out", "/home/anna/documents/family/birthdays.evt", "/tmp",
         "/home/.../family/birthdays.evt"},
        {"as many trailing folders as fit", "/home/anna/a/b/c/d/e/f/g/h/i/j/x.evt", "/tmp",
         "/home/.../d/e/f/g/h/i/j/x.evt"},
        {"long first folder that fits", "/verylongfirstfolder/a/b/c/d/e/f/g/x.evt", "/tmp",
         "/verylongfirstfolder/.../x.evt"},
        {"first folder too long", "/averyveryverylongfolder/x/y/file.evt", "/tmp",
         "/.../x/y/file.evt"},
        {"name nearly too long", "/home/anna/abcdefghijklmnopqrst.evt", "/tmp",
         "/.../abcdefghijklmnopqrst.evt"},
        {"name alone", "/home/anna/an-even-longer-name-of-30-chars.evt", "/tmp",
         "an-even-longer-name-of-30-chars.evt"},
        {"no current folder", "/home/anna/x.evt", "", "/home/anna/x.evt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto list = MakeList();
        list.Add(c.path);
        std::string shown;
        ASSERT_TRUE(list.GetDisplayName(shown, 0, c.currentDir));
        EXPECT_EQ(shown, c.shown);
        // Only a file name that is itself longer than 30 may pass the limit, as the 35 characters
        // of the name shown alone do.
        EXPECT_LE(shown.size(), std::max<std::size_t>(30, AfxGetFileName(c.path).size()));
    }
    auto list = MakeList();
    std::string shown = "untouched";
    // Slot 0 of a fresh list is empty and 9 is out of range; both are reported as false.
    EXPECT_FALSE(list.GetDisplayName(shown, 0, "/tmp"));
    EXPECT_FALSE(list.GetDisplayName(shown, 9, "/tmp"));
}

TEST(RecentFileList, MenuText) {
    CRecentFileList list(1, "Recent File List", "File%d", 4);
    list.Add("/d/plain.evt");
    list.Add("/d/Tom & Jerry&&.evt");
    // A single ampersand marks the access key in a menu, so each one in the name is doubled: two
    // become four.
    EXPECT_EQ(list.GetMenuText(0, "/d"), "&1 Tom && Jerry&&&&.evt");
    EXPECT_EQ(list.GetMenuText(1, "/elsewhere"), "&2 /d/plain.evt");
    EXPECT_EQ(list.GetMenuText(2, "/d"), "");

    CRecentFileList later(5, "Recent File List", "File%d", 4);
    later.Add("/d/x.evt");
    // The label number is the start number plus the index, here 5 + 0.
    EXPECT_EQ(later.GetMenuText(0, "/d"), "&5 x.evt");
}
