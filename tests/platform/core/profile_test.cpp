/*
 * Exercises reading and writing of INI settings through real files in temporary folders. A test
 * typically writes a known text, makes one or more calls, and compares the returned value or the
 * whole file afterwards, so that a change to an unrelated byte shows up as well. Reads fall back
 * to the caller's default; writes take an optional key and value, where a missing value deletes
 * the key and a missing key deletes the section. The permission test needs an unprivileged user
 * and moves its attempts into a child process when run as root.
 */
#include "platform/core/profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <vector>

#include "tests/support/processes.h"
#include "tests/support/testenv.h"

namespace {

// Another program's settings around ours, with comments, odd spacing and blank lines.
constexpr const char* kShared =
    "; settings shared with another program\r\n"
    "[Other Program]\r\n"
    "Colour = blue ; not a comment here\r\n"
    "\r\n"
    "[Event Codes]\r\n"
    "  Warning Days =  12  \r\n"
    "; keep this comment\r\n"
    "Show All=1\r\n"
    "\r\n"
    "[Tail]\r\n"
    "x=y\r\n";

// The order of the members matters: path is initialised from dir, so dir must be declared first.
// The constructor body then writes the file, which exists before the first call of a test.
struct ProfileFile {
    ScopedTempDir dir;
    std::string path = dir.file("Yorvel.INI");
    explicit ProfileFile(const std::string& text) { WriteFileText(path, text); }
};

}  // namespace

TEST(Profile, MatchesSectionsAndKeysWithoutLetterCase) {
    ProfileFile f(kShared);
    EXPECT_EQ(GetPrivateProfileInt("event codes", "WARNING DAYS", 30, f.path), 12);
    EXPECT_EQ(GetPrivateProfileInt("EVENT CODES", "show all", 0, f.path), 1);
    EXPECT_EQ(GetPrivateProfileString("other program", "colour", "", f.path),
              "blue ; not a comment here");
    // Colour exists, but under [Other Program]; a lookup must stop at the next section header
    // instead of running on.
    EXPECT_EQ(GetPrivateProfileString("Event Codes", "Colour", "none", f.path), "none");
}

TEST(Profile, DefaultsForMissingFileSectionOrKey) {
    ProfileFile f(kShared);
    EXPECT_EQ(GetPrivateProfileInt("Event Codes", "Warning Days", 30, f.dir.file("none.INI")), 30);
    EXPECT_EQ(GetPrivateProfileInt("No Section", "Warning Days", 30, f.path), 30);
    EXPECT_EQ(GetPrivateProfileInt("Event Codes", "No Key", -4, f.path), -4);
    EXPECT_EQ(GetPrivateProfileString("Recent File List", "File1", "", f.path), "");
    // Here the path names a folder, which can be opened but not read as text; it has to give the
    // default like a missing file.
    EXPECT_EQ(GetPrivateProfileString("Recent File List", "File1", "dflt", f.dir.path()), "dflt");
}

// Digits are read up to the first other character and the result wraps to 32 bits. For
// 99999999999, taking away 23 times 4294967296 leaves 1215752191; for -4294967297 the remainder 1
// is negated to -1.
TEST(Profile, IntegersReadAsTheClassicFunctions) {
    struct Case { const char* name; const char* value; int expected; };
    const Case cases[] = {
        {"plain", "12", 12},
        {"leading blanks", " 12", 12},
        {"plus sign", "+7", 7},
        {"minus sign", "-3", -3},
        {"trailing junk", "12abc", 12},
        {"no number", "abc", 0},
        {"empty", "", 0},
        {"sign only", "-", 0},
        {"blank inside", "1 2", 1},
        {"quoted", "\"42\"", 42},
        {"hex is not read", "0x1F", 0},
        {"wraps modulo 2^32", "99999999999", 1215752191},
        {"int max", "2147483647", INT_MAX},
        {"one past int max", "2147483648", INT_MIN},
        {"int min", "-2147483648", INT_MIN},
        {"2^32 is 0", "4294967296", 0},
        {"negative wrap", "-4294967297", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileFile f(std::string("[S]\nK=") + c.value + "\n");
        // The default 555 is no row's expected value, so a key that was not found cannot pass for
        // a parsed one. A key that is present but holds no number gives 0, not the default.
        EXPECT_EQ(GetPrivateProfileInt("S", "K", 555, f.path), c.expected);
    }
}

// Blanks around key and value are trimmed first, then one matching pair of quotes is removed,
// which is how " padded " keeps its inner blanks. A lone quote cannot be both ends of a pair. The
// first "=" splits the line, so K=a=b gives a=b, and an empty value is returned as empty, not as
// the default.
TEST(Profile, StringValues) {
    struct Case { const char* name; const char* line; const char* expected; };
    const Case cases[] = {
        {"trimmed", "K =  a b  ", "a b"},
        {"double quotes", "K=\" padded \"", " padded "},
        {"single quotes", "K='x'", "x"},
        {"unmatched quotes kept", "K=\"x'", "\"x'"},
        {"lone quote kept", "K=\"", "\""},
        {"equals in value", "K=a=b", "a=b"},
        {"empty value", "K=", ""},
        {"tab around", "\tK\t=\tv\t", "v"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileFile f(std::string("[S]\n") + c.line + "\n");
        EXPECT_EQ(GetPrivateProfileString("S", "K", "dflt", f.path), c.expected);
    }
}

// [s] repeats [S] because names are compared without letter case, so its K and J are both out of
// reach for a read.
TEST(Profile, FirstOfDuplicatesCounts) {
    ProfileFile f("[S]\nK=1\nK=2\n[s]\nK=3\nJ=4\n");
    EXPECT_EQ(GetPrivateProfileInt("S", "K", 0, f.path), 1);
    EXPECT_EQ(GetPrivateProfileInt("S", "J", 0, f.path), 0);  // only the first section is read
}

TEST(Profile, LinesBeforeAnySectionBelongToNone) {
    ProfileFile f("K=1\n[S]\nJ=2\n");
    EXPECT_EQ(GetPrivateProfileInt("S", "K", 9, f.path), 9);
    // An empty section name must not match the lines above the first header either.
    EXPECT_EQ(GetPrivateProfileInt("", "K", 9, f.path), 9);
}

// The size includes a terminator, so 5 leaves room for 4 characters; the 4095 kept without a size
// argument fit a buffer of 4096 in the same way. The default is cut by the same rule: size 4 turns
// "default" into "def".
TEST(Profile, StringCutToTheBuffer) {
    ProfileFile f("[S]\nK=" + std::string(10000, 'v') + "\n");
    EXPECT_EQ(GetPrivateProfileString("S", "K", "", f.path).size(), 4095u);
    EXPECT_EQ(GetPrivateProfileString("S", "K", "", f.path, 5), "vvvv");
    EXPECT_EQ(GetPrivateProfileString("S", "none", "default", f.path, 4), "def");
    // Size 0 leaves no room even for the terminator, so it needs handling apart from the
    // size-less-one rule.
    EXPECT_EQ(GetPrivateProfileString("S", "K", "", f.path, 0), "");
}

TEST(Profile, WriteChangesOnlyItsOwnLine) {
    ProfileFile f(kShared);
    ASSERT_TRUE(WritePrivateProfileString("event codes", "warning days", "45", f.path));
    // The 22 characters replaced are the whole old line without its line break. The key keeps the
    // file's spelling, although the call used small letters, while the blanks around key and value
    // go.
    const std::string expected = std::string(kShared).replace(
        std::string(kShared).find("  Warning Days =  12  "), 22, "Warning Days=45");
    EXPECT_EQ(ReadFileText(f.path), expected);
    EXPECT_EQ(GetPrivateProfileInt("Event Codes", "Warning Days", 30, f.path), 45);
}

TEST(Profile, NewKeyGoesAtTheEndOfItsSection) {
    ProfileFile f(kShared);
    ASSERT_TRUE(WritePrivateProfileString("Event Codes", "New Key", "v", f.path));
    // A replacement of length 0 is an insertion, here right after "Show All=1". The new key
    // therefore lands above the blank line that separates the sections, not below it.
    const std::string expected = std::string(kShared).replace(
        std::string(kShared).find("\r\n\r\n[Tail]"), 0, "\r\nNew Key=v");
    EXPECT_EQ(ReadFileText(f.path), expected);
}

// The new header follows the file's own line ending, and "\n" when there is none to follow. A last
// line without a break gets one first; otherwise the header would be glued to "k=1".
TEST(Profile, NewSectionGoesAtTheEnd) {
    struct Case { const char* name; std::string before, after; };
    const Case cases[] = {
        {"crlf file", kShared, std::string(kShared) + "[Settings]\r\nPreviewPages=2\r\n"},
        {"lf file", "[A]\nk=1\n", "[A]\nk=1\n[Settings]\nPreviewPages=2\n"},
        {"no final line break", "[A]\nk=1", "[A]\nk=1\n[Settings]\nPreviewPages=2\n"},
        {"empty file", "", "[Settings]\nPreviewPages=2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileFile f(c.before);
        ASSERT_TRUE(WritePrivateProfileString("Settings", "PreviewPages", "2", f.path));
        EXPECT_EQ(ReadFileText(f.path), c.after);
    }
}

// Old Mac files end their lines with a lone CR; each line keeps its own ending through a write.
TEST(Profile, EveryLineEndingEndsALine) {
    // In the mixed row the added lines end in "\r\n", as the file's first line does, even though
    // the line above New ends in "\n". The "\r\r" there is two line ends, so a blank line stands
    // before File1. The three writes build on one another, and the file is compared after the
    // last.
    struct Case { const char* name; std::string before, after; };
    const Case cases[] = {
        {"cr only", "[Event Codes]\rWarning Days=12\rShow All=1\r[Recent File List]\rFile1=/a.evt\r",
         "[Event Codes]\rWarning Days=7\rShow All=1\rNew=n\r[Recent File List]\rFile1=/a.evt\r"
         "[Settings]\rPreviewPages=2\r"},
        {"mixed", "[Event Codes]\r\nWarning Days=12\rShow All=1\n[Recent File List]\r\rFile1=/a.evt",
         "[Event Codes]\r\nWarning Days=7\rShow All=1\nNew=n\r\n[Recent File List]\r\rFile1=/a.evt\r\n"
         "[Settings]\r\nPreviewPages=2\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileFile f(c.before);
        EXPECT_EQ(GetPrivateProfileInt("Event Codes", "Warning Days", 30, f.path), 12);
        EXPECT_EQ(GetPrivateProfileInt("Event Codes", "Show All", 0, f.path), 1);
        EXPECT_EQ(GetPrivateProfileString("Recent File List", "File1", "", f.path), "/a.evt");
        ASSERT_TRUE(WritePrivateProfileString("Event Codes", "Warning Days", "7", f.path));
        ASSERT_TRUE(WritePrivateProfileString("Event Codes", "New", "n", f.path));
        ASSERT_TRUE(WritePrivateProfileString("Settings", "PreviewPages", "2", f.path));
        EXPECT_EQ(ReadFileText(f.path), c.after);
    }
}

// A section runs from its header to the next one, comments and blank lines included. Deleting
// covers duplicates that a read would ignore: if only a=1 were removed, the next read of "a" would
// find A=2.
TEST(Profile, DeletesKeysAndSections) {
    struct Case {
        const char* name;
        const char* section;
        // No key means the whole section. The views point at string literals, so they stay valid
        // for as long as the table is used.
        std::optional<std::string_view> key;
        std::string before, after;
    };
    const Case cases[] = {
        {"key", "Event Codes", "show all", kShared,
         std::string(kShared).replace(std::string(kShared).find("Show All=1\r\n"), 12, "")},
        {"section with its comments", "EVENT CODES", std::nullopt, kShared,
         "; settings shared with another program\r\n[Other Program]\r\n"
         "Colour = blue ; not a comment here\r\n\r\n[Tail]\r\nx=y\r\n"},
        {"last section", "tail", std::nullopt, kShared,
         std::string(kShared).substr(0, std::string(kShared).find("[Tail]"))},
        {"every duplicate section", "S", std::nullopt, "[S]\na=1\n[T]\nb=2\n[s]\nc=3\n",
         "[T]\nb=2\n"},
        {"every duplicate key of the section", "S", "a", "[S]\na=1\nA=2\nb=3\n", "[S]\nb=3\n"},
        {"missing key", "S", "zz", "[S]\na=1\n", "[S]\na=1\n"},
        {"missing section", "Z", std::nullopt, "[S]\na=1\n", "[S]\na=1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileFile f(c.before);
        // Deleting something that is absent still returns true and leaves the file as it was.
        ASSERT_TRUE(WritePrivateProfileString(c.section, c.key, std::nullopt, f.path));
        EXPECT_EQ(ReadFileText(f.path), c.after);
    }
}

TEST(Profile, FirstWriteCreatesFileAndFolders) {
    ScopedTempDir dir;
    const std::string path = dir.file("config/sub/Yorvel.INI");
    // A delete has nothing to do and creates nothing.
    ASSERT_TRUE(WritePrivateProfileString("Recent File List", std::nullopt, std::nullopt, path));
    EXPECT_NE(::access(path.c_str(), F_OK), 0);

    // This write has to create both folders and the file; the next one finds the section and adds
    // its key below the first.
    ASSERT_TRUE(WritePrivateProfileString("Event Codes", "Warning Days", "30", path));
    ASSERT_TRUE(WritePrivateProfileString("Event Codes", "Show All", "0", path));
    EXPECT_EQ(ReadFileText(path), "[Event Codes]\nWarning Days=30\nShow All=0\n");
}

// 0604 is a mode that a newly created file would hardly get by itself, so losing the old
// permissions when the file is replaced would show.
TEST(Profile, WriteKeepsPermissionsAndLeavesNoTemporary) {
    ProfileFile f("[S]\nk=1\n");
    ::chmod(f.path.c_str(), 0604);
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "2", f.path));
    struct stat st {};
    ::stat(f.path.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0604u);
    // The same file under another spelling of its path: the write must reach it and must not leave
    // a second lock file behind.
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "3", f.dir.path() + "/./Yorvel.INI"));
    EXPECT_EQ(ReadFileText(f.path), "[S]\nk=3\n");
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(f.dir.path()))
        names.push_back(e.path().filename().string());
    // A directory iterator promises no order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    // The lock file serialises the edits and stays; no temporary does.
    EXPECT_EQ(names, (std::vector<std::string>{"Yorvel.INI", "Yorvel.INI.lock"}));
}

// Each text would read back as something else: the line break would start a new line "lines", and
// key "a=b" with value "v" would become key "a" with value "b=v". Refusal must come before the
// file is touched.
TEST(Profile, RefusesTextThatWouldBreakTheFile) {
    ProfileFile f("[S]\nk=1\n");
    EXPECT_FALSE(WritePrivateProfileString("S", "k", "two\nlines", f.path));
    EXPECT_FALSE(WritePrivateProfileString("S", "a=b", "v", f.path));
    EXPECT_FALSE(WritePrivateProfileString("S]x", "k", "v", f.path));
    EXPECT_FALSE(WritePrivateProfileString("S", "", "v", f.path));
    EXPECT_EQ(ReadFileText(f.path), "[S]\nk=1\n");
}

TEST(Profile, UnwritableFileGivesFalse) {
    if (::geteuid() != 0) {
        // As a plain user, a read-only folder and file stop the write directly.
        ProfileFile f("[S]\nk=1\n");
        ::chmod(f.path.c_str(), 0444);
        ::chmod(f.dir.path().c_str(), 0555);
        // Replacing a file by rename needs write permission on the folder, not on the file, which
        // is why the folder is made read-only too.
        EXPECT_FALSE(WritePrivateProfileString("S", "k", "2", f.path));
        EXPECT_FALSE(WritePrivateProfileString("S", "k", "2", f.dir.file("sub/new.INI")));
        ::chmod(f.dir.path().c_str(), 0755);
        EXPECT_EQ(ReadFileText(f.path), "[S]\nk=1\n");
        return;
    }
    // Root passes permission checks, so an unprivileged child makes the attempt.
    ProfileFile f("[S]\nk=1\n");
    ::chmod(f.dir.path().c_str(), 0755);
    ::chmod(f.path.c_str(), 0644);
    // The change of user is confined to a child, so the tests that follow keep their rights. The
    // modes set above let that child read the file but not write it, so a failure comes from the
    // write itself. The exit code carries the result: 0 when both writes were refused, 1 when
    // either succeeded.
    const int code = RunInChild([&] {
        if (!DropToNobody())
            return kChildSkip;
        // Both results are stored first, because calling the writes inside the "||" would skip the
        // second one once the first succeeded.
        const bool existing = WritePrivateProfileString("S", "k", "2", f.path);
        const bool created = WritePrivateProfileString("S", "k", "2", f.dir.file("sub/new.INI"));
        return existing || created ? 1 : 0;
    });
    ASSERT_NE(code, -1) << "the child did not exit";
    if (code == kChildSkip)
        GTEST_SKIP() << "could not switch to user 65534";
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadFileText(f.path), "[S]\nk=1\n");
}

// The multiplier 7919 is odd, so the 4096 bytes run through all 256 values 16 times, zero bytes
// and line breaks included. After them come a line of 1 MiB, broken headers, empty keys and a
// repeated [S] whose k=2 must not win.
TEST(Profile, SurvivesJunk) {
    std::string junk = "[S]\nk=1\n";
    for (int i = 0; i < 4096; ++i)
        junk += static_cast<char>((i * 7919) & 0xff);
    junk += "\n" + std::string(1 << 20, '[') + "\n[T\nk=\n=\n[]\n[S]\nk=2";
    ProfileFile f(junk);
    EXPECT_EQ(GetPrivateProfileInt("S", "k", 0, f.path), 1);
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "3", f.path));
    ASSERT_TRUE(WritePrivateProfileString("New", "k", "4", f.path));
    EXPECT_EQ(GetPrivateProfileInt("S", "k", 0, f.path), 3);
    EXPECT_EQ(GetPrivateProfileInt("New", "k", 0, f.path), 4);
    const std::string after = ReadFileText(f.path);
    EXPECT_EQ(after.substr(0, 8), "[S]\nk=3\n");
    // "k=3" is as long as "k=1", so the junk still starts at offset 8 and must be unchanged byte
    // for byte. The added [New] section lies beyond the compared length.
    EXPECT_EQ(after.substr(8, junk.size() - 8), junk.substr(8));
}

TEST(Profile, PathForExe) {
    ScopedTempDir dir;
    {
        ScopedEnv config("XDG_CONFIG_HOME", dir.file("cfg"));
        ScopedEnv home("HOME", dir.path());
        EXPECT_EQ(AfxProfilePathForExe("Yorvel32"), dir.file("cfg/Yorvel32.INI"));
    }
    // The optional keeps an unset variable apart from an empty one. All three rows must fall back
    // to .config under HOME; a relative folder would make the settings depend on the current
    // directory.
    struct Case { const char* name; std::optional<std::string> xdg; };
    const Case cases[] = {{"unset", std::nullopt}, {"empty", ""}, {"relative", "cfg"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv config("XDG_CONFIG_HOME", c.xdg);
        ScopedEnv home("HOME", dir.path());
        EXPECT_EQ(AfxProfilePathForExe("Yorvel32"), dir.file(".config/Yorvel32.INI"));
    }
}
