// The safe save under faults: kills at random moments, file systems that fill, leftovers of
// earlier saves, names that pass through links, empty names.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>

#include "platform/core/safesavefile.h"
#include "tests/platform/core/processhelpers.h"
#include "tests/support/processes.h"
#include "tests/support/testenv.h"

namespace {

// The temporaries a save of the target in that folder leaves behind.
std::vector<std::string> Temporaries(const std::string& dir, const std::string& target) {
    std::vector<std::string> found;
    for (const std::string& name : FolderEntries(dir)) {
        if (name.starts_with("." + target + ".yorvel-save-"))
            found.push_back(name);
    }
    return found;
}

// A tmpfs mounted for the test and gone with it.
class ScopedTmpfs {
public:
    ScopedTmpfs(const std::string& where, const std::string& options) : m_path(where) {
        ::mkdir(where.c_str(), 0755);
        m_mounted = ::mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~ScopedTmpfs() {
        if (m_mounted)
            ::umount2(m_path.c_str(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }

private:
    std::string m_path;
    bool m_mounted = false;
};

}  // namespace

// A save killed at a random moment leaves the old file or the new one, whole, and at most the
// temporary of that one save; the next save clears it.
TEST(SafeSaveFaults, KilledAtRandomMomentsNothingIsLost) {
    ScopedTempDir dir;
    const std::string path = dir.file("big.evt");
    const std::string old = "OLD" + std::string(1 << 20, 'o') + "END";
    const std::string fresh = "NEW" + std::string(8 << 20, 'n') + "END";
    WriteFileText(path, old);

    const auto saveInChild = [&] {
        const pid_t pid = ::fork();
        if (pid == 0)
            ::_exit(SafeSave(path, fresh, 64 * 1024).has_value() ? 1 : 0);
        return pid;
    };
    // One whole save first, to know how long one takes here.
    const auto start = std::chrono::steady_clock::now();
    const pid_t first = saveInChild();
    int status = 0;
    ::waitpid(first, &status, 0);
    const auto whole = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(ReadFileText(path), fresh);

    constexpr int kRuns = 12;
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(whole).count();
    std::uniform_int_distribution<long> moment(0, span + span / 5);
    int intact = 0, leftTemporary = 0, mostTemporaries = 0, killedMidway = 0;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run) + ", seed " + std::to_string(seed));
        WriteFileText(path, old);
        const pid_t pid = saveInChild();
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        killedMidway += WIFSIGNALED(status) ? 1 : 0;

        const std::string now = ReadFileText(path);
        EXPECT_TRUE(now == old || now == fresh) << "a cut file of " << now.size() << " bytes";
        intact += now == old || now == fresh ? 1 : 0;
        const auto temporaries = Temporaries(dir.path(), "big.evt");
        leftTemporary += temporaries.empty() ? 0 : 1;
        mostTemporaries = std::max(mostTemporaries, static_cast<int>(temporaries.size()));
        EXPECT_LE(temporaries.size(), 1u) << "earlier leftovers were not cleared";
    }
    ASSERT_FALSE(SafeSave(path, "after").has_value());
    EXPECT_EQ(ReadFileText(path), "after");
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"big.evt"});
    std::printf("kill runs: %d (killed mid-way %d), file intact after %d, runs that left a "
                "temporary %d, most temporaries at once %d, temporaries after the next save 0\n",
                kRuns, killedMidway, intact, leftTemporary, mostTemporaries);
    RecordProperty("kill_runs", kRuns);
    RecordProperty("intact", intact);
    RecordProperty("left_temporary", leftTemporary);
}

// Leftovers nobody holds are removed by the next save of the same target; a temporary that a
// living save holds locked, another target's and names that are no temporary stay.
TEST(SafeSaveFaults, StaleTemporariesGoLiveOnesStay) {
    ScopedTempDir dir;
    const std::string path = dir.file("doc.evt");
    WriteFileText(path, "old");
    const std::vector<std::string> stale = {".doc.evt.yorvel-save-AAAAAA", ".doc.evt.yorvel-save-b1c2d3"};
    const std::vector<std::string> kept = {
        ".doc.evt.yorvel-save-LIVE01",    // held by a living save
        ".other.evt.yorvel-save-AAAAAA",  // another target's
        ".doc.evt.yorvel-save-TOOLONG7",  // not a name a save makes
        ".doc.evt.XXXXXX",                // someone else's file
    };
    for (const auto& name : stale)
        WriteFileText(dir.file(name), std::string(1000, 's'));
    for (const auto& name : kept)
        WriteFileText(dir.file(name), "keep");
    LockHolder live(dir.file(kept[0]), LOCK_EX);
    ASSERT_TRUE(live.locked());

    ASSERT_FALSE(SafeSave(path, "new").has_value());
    EXPECT_EQ(ReadFileText(path), "new");
    std::vector<std::string> expected = kept;
    expected.push_back("doc.evt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderEntries(dir.path()), expected);
    EXPECT_EQ(ReadFileText(dir.file(kept[0])), "keep");

    // While a save writes, its own temporary is locked: a second save leaves it alone.
    CSafeSaveFile first;
    ASSERT_TRUE(first.Open(dir.file("two.evt")));
    ASSERT_EQ(Temporaries(dir.path(), "two.evt").size(), 1u);
    const std::string name = Temporaries(dir.path(), "two.evt")[0];
    EXPECT_EQ(RunInChild([&] { return SafeSave(dir.file("two.evt"), "second").has_value() ? 1 : 0; }), 0);
    EXPECT_EQ(Temporaries(dir.path(), "two.evt"), std::vector<std::string>{name});
    first.File().Write("first", 5);
    first.Commit();
    EXPECT_EQ(ReadFileText(dir.file("two.evt")), "first");
}

// A small file system that fills: the save is refused with the cause and the old file stays
// byte for byte. With no temporary possible, nothing is ever written in place.
TEST(SafeSaveFaults, SmallFileSystemsThatFill) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    struct Case {
        const char* name;
        const char* options;
        bool asNobody;          // in a folder the user may not add to
        bool fillInodes;        // no file can be created any more
        std::size_t newSize;    // bytes the save tries to write
        FileErrorCause cause;
    };
    const Case cases[] = {
        {"folder takes no new file, 2 MB file system", "size=2m,mode=0755", true, false, 20 << 20,
         FileErrorCause::accessDenied},
        {"no file can be made", "size=2m,nr_inodes=8", false, true, 1000, FileErrorCause::diskFull},
        {"no room for the data", "size=2m", false, false, 20 << 20, FileErrorCause::diskFull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedTempDir dir;
        ::chmod(dir.path().c_str(), 0755);
        const std::string mnt = dir.file("small");
        ScopedTmpfs fs(mnt, c.options);
        if (!fs.mounted())
            GTEST_SKIP() << "cannot mount a tmpfs here";
        const std::string path = mnt + "/doc.evt";
        std::string old(40 * 1024, 'o');  // about a thousand events
        old[0] = 'O';
        WriteFileText(path, old);
        ::chmod(path.c_str(), 0666);
        std::vector<std::string> before = FolderEntries(mnt);
        if (c.fillInodes) {
            for (int i = 0; i < 100; ++i) {
                const std::string filler = mnt + "/filler" + std::to_string(i);
                const int fd = ::open(filler.c_str(), O_CREAT | O_WRONLY, 0644);
                if (fd < 0)
                    break;
                ::close(fd);
            }
            before = FolderEntries(mnt);
        }
        const int code = RunInChild([&] {
            if (c.asNobody && !DropToNobody())
                return kChildSkip;
            const auto error = SafeSave(path, std::string(c.newSize, 'n'), 64 * 1024);
            if (!error)
                return 1;
            if (error->GetErrorMessage() != FormatFileError(c.cause, path))
                return 2;
            return CauseCode(error->m_cause);
        });
        if (code == kChildSkip)
            GTEST_SKIP() << "could not switch to user 65534";
        EXPECT_EQ(code, CauseCode(c.cause));
        const std::string now = ReadFileText(path);
        EXPECT_TRUE(now == old) << "the old file became " << now.size() << " bytes";
        EXPECT_EQ(FolderEntries(mnt), before);
    }
}

// The target is the file open(2) reaches: ".." after a link goes up from where the link
// leads, and a link named by the save is followed from its own folder.
TEST(SafeSaveFaults, DotDotAfterALinkIsResolvedByTheFileSystem) {
    struct Case {
        const char* name;
        const char* saved;    // relative to the test folder
        const char* written;  // the file that must hold the new data
    };
    const Case cases[] = {
        {"link to a link with ..", "sublink/up.evt", "deep/f2.evt"},
        {".. after a folder link", "sublink/../f2.evt", "deep/f2.evt"},
        {"plain ..", "deep/sub/../f2.evt", "deep/f2.evt"},
        {"no link", "f2.evt", "f2.evt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedTempDir dir;
        std::filesystem::create_directories(dir.file("deep/sub"));
        ASSERT_EQ(::symlink("deep/sub", dir.file("sublink").c_str()), 0);
        ASSERT_EQ(::symlink("../f2.evt", dir.file("deep/sub/up.evt").c_str()), 0);
        WriteFileText(dir.file("deep/f2.evt"), "deep");
        WriteFileText(dir.file("f2.evt"), "top");

        const auto error = SafeSave(dir.file(c.saved), "new");
        ASSERT_FALSE(error.has_value()) << error->GetErrorMessage();
        EXPECT_EQ(ReadFileText(dir.file(c.written)), "new");
        if (std::string(c.written) == "f2.evt") {
            EXPECT_EQ(ReadFileText(dir.file("deep/f2.evt")), "deep");
        } else {
            EXPECT_EQ(ReadFileText(dir.file("f2.evt")), "top") << "an unrelated file was replaced";
        }
        struct stat st {};
        EXPECT_EQ(::lstat(dir.file("deep/sub/up.evt").c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));

        // Reading the same names reaches the same files.
        CFile in;
        ASSERT_TRUE(in.Open(dir.file(c.saved), CFile::modeRead | CFile::shareDenyWrite));
        char buf[8] = {};
        EXPECT_EQ(std::string(buf, in.Read(buf, sizeof buf)), "new");
    }
}

// An empty name is a missing file, whatever errno held before.
TEST(SafeSaveFaults, EmptyNameIsNotFound) {
    for (const std::string name : {"", "\"\""}) {
        SCOPED_TRACE("name [" + name + "]");
        for (const int stale : {EACCES, ENOSPC, 0}) {
            errno = stale;
            CFile file;
            CFileException error;
            EXPECT_FALSE(file.Open(name, CFile::modeRead | CFile::shareDenyWrite, &error));
            EXPECT_EQ(error.m_cause, FileErrorCause::fileNotFound);

            errno = stale;
            CSafeSaveFile save;
            EXPECT_FALSE(save.Open(name, &error));
            EXPECT_EQ(error.m_cause, FileErrorCause::fileNotFound);

            errno = stale;
            CFileStatus status;
            EXPECT_FALSE(CFile::GetStatus(name, status));
            EXPECT_EQ(errno, ENOENT);
        }
    }
}
