/*
 * Checks opening, reading, path handling and saving against real files in temporary folders. The
 * CFile tests cover sharing, error causes and full paths; the CSafeSaveFile tests rely on new data
 * going to a temporary that takes the target's place on commit. After a refused, failed or
 * abandoned save they compare the old contents or the folder listing, so damage or a leftover
 * temporary shows up. Failures come from a write fault hook, a small tmpfs, a lock held by another
 * process, or a child that has given up root. Tests that need root skip without it.
 */
#include "platform/core/path.h"
#include "platform/core/safesavefile.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <dirent.h>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "tests/platform/core/processhelpers.h"
#include "tests/support/processes.h"
#include "tests/support/testenv.h"

namespace {

// The mask drops the file type and keeps the permission, set-ID and sticky bits, so the result
// compares directly with a value such as 0644. st starts zeroed, so a path that cannot be examined
// gives 0.
unsigned ModeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Makes every write after `limit` more bytes fail with err, until the scope ends.
class ScopedWriteFault {
public:
    // The hook belongs to CFile as a whole, so it also reaches the file that a save opens
    // internally. Two of these scopes must not overlap: the first to end clears the hook for both.
    ScopedWriteFault(std::uint64_t limit, int err) {
        CFile::SetWriteFaultForTesting(
            [limit, err, base = std::optional<std::uint64_t>()](std::uint64_t written,
                                                                std::size_t size) mutable {
                // The first write the hook sees sets the starting point, so the limit counts from
                // there and not from the beginning of the file. The lambda is mutable so that base
                // survives between calls.
                if (!base)
                    base = written;
                // A write fails if it would take the total past the limit. With limit 100, a first
                // write of 1000 bytes gives 0 + 1000 > 100 and returns err, while a total of
                // exactly 100 still passes.
                return written - *base + size > limit ? err : 0;
            });
    }
    ~ScopedWriteFault() { CFile::SetWriteFaultForTesting(nullptr); }
};

}  // namespace

TEST(CFile, WritesAndReadsBack) {
    ScopedTempDir dir;
    const std::string path = dir.file("a.evt");
    {
        CFile f;
        ASSERT_TRUE(f.Open(path, CFile::modeWrite | CFile::modeCreate | CFile::shareExclusive));
        f.Write("hello, world", 12);
        f.Flush();
        EXPECT_EQ(f.GetLength(), 12u);
        // The exclusive share has to end before the file is opened again below, because two CFile
        // objects in one process conflict just as two processes do.
        f.Close();
    }
    CFile f;
    ASSERT_TRUE(f.Open(path, CFile::modeRead | CFile::shareDenyWrite));
    char buf[32] = {};
    EXPECT_EQ(f.Read(buf, sizeof buf), 12u);
    EXPECT_EQ(std::string(buf, 12), "hello, world");
    // At the end of the file Read reports 0 bytes and does not throw, which is how a caller
    // recognises the end.
    EXPECT_EQ(f.Read(buf, sizeof buf), 0u);
    EXPECT_EQ(f.GetFilePath(), path);
}

TEST(CFile, CreateCutsAnExistingFile) {
    ScopedTempDir dir;
    const std::string path = dir.file("a.evt");
    WriteFileText(path, "old and long");
    CFile f;
    ASSERT_TRUE(f.Open(path, CFile::modeWrite | CFile::modeCreate | CFile::shareExclusive));
    f.Write("new", 3);
    f.Close();
    // If the old 12 characters were not cut at open, the three new ones would merely overwrite the
    // start and this would read "new and long".
    EXPECT_EQ(ReadFileText(path), "new");
}

TEST(CFile, OpenFailuresCarryCauseAndFullPath) {
    ScopedTempDir dir;
    WriteFileText(dir.file("plain"), "x");
    struct Case { const char* name; std::string path; FileErrorCause cause; };
    // A missing file and a missing folder give the same error from the system, hence the same
    // cause. "plain" is a regular file, so a path through it fails differently, and 300 characters
    // exceed the 255 bytes that Linux file systems usually allow for one name.
    const Case cases[] = {
        {"missing file", dir.file("missing.evt"), FileErrorCause::fileNotFound},
        {"missing folder", dir.file("no/such.evt"), FileErrorCause::fileNotFound},
        {"file used as folder", dir.file("plain/x.evt"), FileErrorCause::badPath},
        {"name too long", dir.file(std::string(300, 'n')), FileErrorCause::badPath},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFile f;
        CFileException e;
        EXPECT_FALSE(f.Open(c.path, CFile::modeRead | CFile::shareDenyWrite, &e));
        EXPECT_EQ(e.m_cause, c.cause);
        EXPECT_EQ(e.m_strFileName, c.path);
        EXPECT_FALSE(f.IsOpen());
    }
}

TEST(CFile, RelativeNameBecomesFullPath) {
    ScopedTempDir dir;
    WriteFileText(dir.file("rel.evt"), "x");
    // The open below takes place inside this folder, but the path is checked after leaving it. A
    // full path worked out on demand, instead of at open time, would then start from the wrong
    // folder.
    ScopedCurrentDir cwd(dir.path());
    ASSERT_TRUE(cwd.entered());
    ::mkdir(dir.file("sub").c_str(), 0755);
    CFile f;
    const bool opened = f.Open("./sub/../rel.evt", CFile::modeRead | CFile::shareDenyWrite);
    ASSERT_TRUE(cwd.Leave());
    ASSERT_TRUE(opened);
    // The leading "./" is gone but "sub/.." stays, since sub could be a link and ".." would then
    // lead elsewhere. That is also why sub has to exist for the open to succeed.
    EXPECT_EQ(f.GetFilePath(), dir.file("sub/../rel.evt"));
}

TEST(CFile, LockHeldByAnotherProcessIsASharingViolation) {
    ScopedTempDir dir;
    const std::string path = dir.file("held.evt");
    WriteFileText(path, "content");
    LockHolder holder(path, LOCK_EX);
    // Without a lock that is really held, the refusals below would prove nothing.
    ASSERT_TRUE(holder.locked());

    CFile reader;
    CFileException e;
    EXPECT_FALSE(reader.Open(path, CFile::modeRead | CFile::shareDenyWrite, &e));
    EXPECT_EQ(e.m_cause, FileErrorCause::sharingViolation);
    EXPECT_EQ(e.GetErrorMessage(), "A sharing violation occurred while accessing " + path + ".");

    // Replacing a file by rename takes no notice of a flock on it, so the save has to look for the
    // other holder itself, and does so already in Open.
    CSafeSaveFile saver;
    CFileException saveError;
    EXPECT_FALSE(saver.Open(path, &saveError));
    EXPECT_EQ(saveError.m_cause, FileErrorCause::sharingViolation);

    holder.Release();
    // This is the object whose Open was refused above, so a refusal must leave it fit for another
    // try.
    EXPECT_TRUE(reader.Open(path, CFile::modeRead | CFile::shareDenyWrite));
    EXPECT_EQ(ReadFileText(path), "content");
}

TEST(CFile, WriterNeverCutsAFileBeingRead) {
    ScopedTempDir dir;
    const std::string path = dir.file("read.evt");
    WriteFileText(path, "being read");
    CFile reader;
    ASSERT_TRUE(reader.Open(path, CFile::modeRead | CFile::shareDenyWrite));

    CFile second;  // readers share
    EXPECT_TRUE(second.Open(path, CFile::modeRead | CFile::shareDenyWrite));

    CFile writer;
    CFileException e;
    // modeCreate cuts the file, so the share has to be won before the cut. Cutting as part of the
    // open and locking afterwards would report the same violation but leave the reader with an
    // empty file, which the content check below would catch.
    EXPECT_FALSE(writer.Open(path, CFile::modeWrite | CFile::modeCreate | CFile::shareExclusive, &e));
    EXPECT_EQ(e.m_cause, FileErrorCause::sharingViolation);
    EXPECT_EQ(ReadFileText(path), "being read");
}

TEST(CFile, AccessDeniedForAnotherUser) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to switch to an unprivileged user";
    // The folder is opened up to 0755 so that the unprivileged user can reach the files in it.
    // Otherwise the folder would refuse first and the modes of the files would play no part.
    ScopedTempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string secret = dir.file("secret.evt");
    const std::string shared = dir.file("shared.evt");
    WriteFileText(secret, "private");
    WriteFileText(shared, "shared");
    ::chmod(secret.c_str(), 0600);
    ::chmod(shared.c_str(), 0644);

    // An attempt returns none if the open succeeds, so an unexpected success shows up as a wrong
    // cause.
    struct Case { const char* name; std::function<FileErrorCause()> attempt; };
    const Case cases[] = {
        {"read a private file",
         [&] {
             CFile f;
             CFileException e;
             return f.Open(secret, CFile::modeRead | CFile::shareDenyWrite, &e)
                        ? FileErrorCause::none : e.m_cause;
         }},
        {"save over a file only the owner may write",
         [&] {
             CSafeSaveFile f;
             CFileException e;
             return f.Open(shared, &e) ? FileErrorCause::none : e.m_cause;
         }},
        {"create a file in a folder only the owner may write",
         [&] {
             CSafeSaveFile f;
             CFileException e;
             return f.Open(dir.file("new.evt"), &e) ? FileErrorCause::none : e.m_cause;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Root passes permission checks, so the attempt runs in a child that drops its rights
        // while the test itself stays root. Just an exit code comes back, so the cause travels as
        // a number and the expected cause goes through the same CauseCode below.
        const int code = RunInChild([&] {
            if (!DropToNobody())
                return kChildSkip;
            return CauseCode(c.attempt());
        });
        if (code == kChildSkip)
            GTEST_SKIP() << "could not switch to user 65534";
        EXPECT_EQ(code, CauseCode(FileErrorCause::accessDenied));
    }
    // The refused saves must leave no trace: shared.evt keeps its text, and neither new.evt nor a
    // temporary appears in the folder.
    EXPECT_EQ(ReadFileText(shared), "shared");
    EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"secret.evt", "shared.evt"}));
}

TEST(CFileStatus, ReadOnlyDetection) {
    ScopedTempDir dir;
    const std::string path = dir.file("s.evt");
    WriteFileText(path, "12345");
    struct Case { const char* name; unsigned mode; bool readOnly; };
    // Mode 0444 has to count as read-only even for root, although the system would let root write.
    // Asking the system for write access is therefore not enough by itself; the write bits matter
    // too.
    const Case cases[] = {
        {"owner may write", 0644, false},
        {"only group may write", 0464, false},  // as root; a plain owner would be refused
        {"nobody may write", 0444, true},
        {"no bits at all", 0000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::chmod(path.c_str(), c.mode);
        CFileStatus st;
        ASSERT_TRUE(CFile::GetStatus(path, st));
        // Rows that expect a writable file are checked just for root. With 0464 a plain owner is
        // judged by the owner bits alone, so the group's write bit does not help and the answer
        // would be read-only.
        if (::geteuid() == 0 || c.readOnly) {
            EXPECT_EQ(st.m_bReadOnly, c.readOnly);
        }
        // The size is available even with mode 0000, because reading a file's status needs no
        // permission on the file itself.
        EXPECT_EQ(st.m_size, 5u);
        EXPECT_EQ(st.m_szFullName, path);
    }
    CFileStatus st;
    EXPECT_FALSE(CFile::GetStatus(dir.file("gone.evt"), st));
    // An empty name fails; it does not stand for the current folder.
    EXPECT_FALSE(CFile::GetStatus("", st));
}

// The counterpart to the mode table above: the bits alone would call this file writable, so the
// answer has to depend on the user who asks.
TEST(CFileStatus, ReadOnlyForAnUnprivilegedUser) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to switch to an unprivileged user";
    ScopedTempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const std::string path = dir.file("root-owned.evt");
    WriteFileText(path, "x");
    ::chmod(path.c_str(), 0644);  // write bits set, but not for this user
    const int code = RunInChild([&] {
        if (!DropToNobody())
            return kChildSkip;
        CFileStatus st;
        // The exit code keeps three results apart: 1 for read-only, 0 for writable and 2 for a
        // status that could not be read.
        return CFile::GetStatus(path, st) ? (st.m_bReadOnly ? 1 : 0) : 2;
    });
    if (code == kChildSkip)
        GTEST_SKIP() << "could not switch to user 65534";
    EXPECT_EQ(code, 1);
}

TEST(AfxFullPath, Forms) {
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    // In the root folder the prefix has to be empty, or "a.evt" would be expected as "//a.evt"
    // instead of "/a.evt".
    const std::string here = std::string(cwd) == "/" ? "" : cwd;
    struct Case { const char* name; std::string in, out; };
    // Folders are reduced as text, without needing /x to exist. In "/x/a.evt/." the dot goes but
    // the slash before it stays, so the result still asks for a folder and cannot quietly open a
    // regular file of that name.
    const Case cases[] = {
        {"absolute", "/x/a.evt", "/x/a.evt"},
        {"quoted", "\"/x/a b.evt\"", "/x/a b.evt"},
        {"dot folders", "/x/./y/./a.evt", "/x/y/a.evt"},
        {"doubled slashes", "//x///a.evt", "/x/a.evt"},
        {"dot-dot kept: y may be a link", "/x/y/../a.evt", "/x/y/../a.evt"},
        {"trailing slash asks for a folder", "/x/a.evt/.", "/x/a.evt/"},
        {"the root", "/.", "/"},
        {"relative", "a.evt", here + "/a.evt"},
        {"relative dot-dot", "../a.evt", here + "/../a.evt"},
        {"letter case kept", "/X/A.EVT", "/X/A.EVT"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AfxFullPath(c.in), c.out);
    }
}

TEST(AfxComparePath, SameFileAsTheFileSystemSeesIt) {
    ScopedTempDir dir;
    WriteFileText(dir.file("a.evt"), "a");
    // The two names have to exist side by side, so this needs a file system that tells letter case
    // apart. On one that does not, this write would replace the first file.
    WriteFileText(dir.file("A.evt"), "A");
    ::symlink(dir.file("a.evt").c_str(), dir.file("link.evt").c_str());
    ::link(dir.file("a.evt").c_str(), dir.file("hard.evt").c_str());
    struct Case { const char* name; std::string a, b; bool same; };
    // For existing files identity decides, not text: the symbolic and the hard link have other
    // names but lead to the same file. Where both files are missing just the text is left, and
    // there "x/.." is folded away, unlike in AfxFullPath, so "/x/../gone.evt" equals "/gone.evt"
    // even though x does not exist.
    const Case cases[] = {
        {"identical", dir.file("a.evt"), dir.file("a.evt"), true},
        {"dot spelling", dir.path() + "/./a.evt", dir.file("a.evt"), true},
        {"symbolic link", dir.file("link.evt"), dir.file("a.evt"), true},
        {"hard link", dir.file("hard.evt"), dir.file("a.evt"), true},
        {"letter case is another file", dir.file("A.evt"), dir.file("a.evt"), false},
        {"missing, same text", dir.file("gone.evt"), dir.path() + "/x/../gone.evt", true},
        {"missing, other case", dir.file("gone.evt"), dir.file("GONE.evt"), false},
        {"one missing", dir.file("gone.evt"), dir.file("a.evt"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AfxComparePath(c.a, c.b), c.same);
    }
}

TEST(AfxGetFileName, StripsTheFolder) {
    EXPECT_EQ(AfxGetFileName("/home/anna/b.evt"), "b.evt");
    EXPECT_EQ(AfxGetFileName("b.evt"), "b.evt");
    // A file in the root folder must lose its slash as well, although nothing stands before it.
    EXPECT_EQ(AfxGetFileName("/b.evt"), "b.evt");
}

TEST(CSafeSaveFile, ReplacesThroughATemporary) {
    ScopedTempDir dir;
    const std::string path = dir.file("doc.evt");
    WriteFileText(path, "old");
    CSafeSaveFile out;
    ASSERT_TRUE(out.Open(path));
    EXPECT_TRUE(out.UsesTemporary());
    out.File().Write("new contents", 12);
    EXPECT_EQ(ReadFileText(path), "old");  // untouched until the commit
    // The two entries are the document and its temporary. They share a folder, which keeps them on
    // one file system; a rename cannot cross from one to another.
    EXPECT_EQ(FolderEntries(dir.path()).size(), 2u);
    out.Commit();
    EXPECT_EQ(ReadFileText(path), "new contents");
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"doc.evt"});
}

TEST(CSafeSaveFile, NewFileAppearsOnlyOnCommit) {
    ScopedTempDir dir;
    const std::string path = dir.file("new.evt");
    // The mask is fixed so that the expected mode is known: 0666 without 022 is 0644. It applies
    // to the whole process, so the old value is put back after the save.
    const mode_t oldMask = ::umask(022);
    {
        CSafeSaveFile out;
        ASSERT_TRUE(out.Open(path));
        out.File().Write("abc", 3);
        EXPECT_NE(::access(path.c_str(), F_OK), 0);
        out.Commit();
    }
    ::umask(oldMask);
    EXPECT_EQ(ReadFileText(path), "abc");
    // A temporary that is created private to its owner would show up here as 0600 if the commit
    // did not give it the mode of an ordinary new file.
    EXPECT_EQ(ModeOf(path), 0644u);
}

TEST(CSafeSaveFile, AbortLeavesTheOldFileAndNoTemporary) {
    struct Case { const char* name; bool existing; bool explicitAbort; };
    const Case cases[] = {
        {"existing, Abort", true, true},
        {"existing, destroyed uncommitted", true, false},
        {"new, Abort", false, true},
        {"new, destroyed uncommitted", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedTempDir dir;
        const std::string path = dir.file("doc.evt");
        if (c.existing)
            WriteFileText(path, "old");
        {
            CSafeSaveFile out;
            ASSERT_TRUE(out.Open(path));
            out.File().Write("partial", 7);
            // Without this call the destructor at the end of the block has to discard the
            // temporary. Both ways must leave the same result.
            if (c.explicitAbort)
                out.Abort();
        }
        if (c.existing) {
            EXPECT_EQ(ReadFileText(path), "old");
            EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"doc.evt"});
        } else {
            // For a new document nothing at all may remain, not even an empty file under its name.
            EXPECT_TRUE(FolderEntries(dir.path()).empty());
        }
    }
}

// Save is what every caller writes through: a throw from the writer, of any type, leaves the old
// file and no temporary and reaches the caller; a refused open arrives as its CFileException.
TEST(CSafeSaveFile, SaveCommitsOrLeavesTheOldFile) {
    ScopedTempDir dir;
    const std::string path = dir.file("doc.evt");
    WriteFileText(path, "old");
    EXPECT_THROW(CSafeSaveFile::Save(path,
                                     [](CFile& out) {
                                         out.Write("partial", 7);
                                         throw std::runtime_error("serializer failed");
                                     }),
                 std::runtime_error);
    EXPECT_EQ(ReadFileText(path), "old");
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"doc.evt"});

    // A commit puts a different file under the name, so the identity returned has to be that of
    // the new file; one taken from the old file would not match.
    const std::optional<FileIdentity> written = CSafeSaveFile::SaveBytes(path, "new");
    EXPECT_EQ(ReadFileText(path), "new");
    EXPECT_EQ(written, FileIdentity::Of(path));

    // A try block is used instead of EXPECT_THROW because the cause and the path inside the
    // exception are checked too. ADD_FAILURE covers a save that returns normally.
    try {
        CSafeSaveFile::SaveBytes(dir.file("missing/doc.evt"), "x");
        ADD_FAILURE() << "saved into a folder that is not there";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, FileErrorCause::fileNotFound);
        EXPECT_EQ(e.m_strFileName, dir.file("missing/doc.evt"));
    }
}

// The registration's own files: a link at the name is replaced, never written through.
TEST(CSafeSaveFile, SaveBytesReplacingALinkLeavesItsTarget) {
    ScopedTempDir dir;
    const std::string target = dir.file("elsewhere.txt");
    WriteFileText(target, "keep");
    const std::string path = dir.file("entry.desktop");
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
    // The opposite of what SymbolicLinkSurvives expects from a document save: with Links::replace
    // the link itself gives way to the new file.
    CSafeSaveFile::SaveBytes(path, "entry", 0666, CSafeSaveFile::Links::replace);
    EXPECT_EQ(ReadFileText(target), "keep");
    EXPECT_EQ(ReadFileText(path), "entry");
    struct stat st {};
    // lstat looks at the entry itself. stat would follow a link that was still there and report
    // its target, also a regular file, so the check would pass wrongly.
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

// In a folder held open (the registration's): the file lands in that folder even once its
// path leads elsewhere, a link under the name is replaced, and what is no file refuses.
TEST(CSafeSaveFile, SaveBytesInStaysInTheHeldFolder) {
    ScopedTempDir dir;
    const std::string held = dir.file("held");
    const std::string other = dir.file("other");
    ASSERT_EQ(::mkdir(held.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(other.c_str(), 0700), 0);
    // The descriptor stays with the folder itself, not with its name. After the rename and the new
    // link below, fd still means "moved", while the path "held" leads to "other".
    const int fd = ::open(held.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::rename(held.c_str(), dir.file("moved").c_str()), 0);
    ASSERT_EQ(::symlink(other.c_str(), held.c_str()), 0);  // the old path now leads elsewhere

    WriteFileText(other + "/target", "keep");
    // The link is created through fd, so it lies in "moved" and points into "other". A save that
    // followed it would change target, and one that looked up the old path again would put its
    // file in "other"; the checks below tell both apart from the right result.
    ASSERT_EQ(::symlinkat((other + "/target").c_str(), fd, "entry"), 0);
    CSafeSaveFile::SaveBytesIn(fd, "entry", "new");
    EXPECT_EQ(ReadFileText(dir.file("moved/entry")), "new");
    EXPECT_EQ(ReadFileText(other + "/target"), "keep");
    EXPECT_EQ(FolderEntries(other), std::vector<std::string>{"target"});
    EXPECT_EQ(FolderEntries(dir.file("moved")), std::vector<std::string>{"entry"});

    // Replacing applies to links, not to whatever else bears the name: a FIFO makes the save
    // throw.
    ASSERT_EQ(::mkfifoat(fd, "fifo", 0600), 0);
    EXPECT_THROW(CSafeSaveFile::SaveBytesIn(fd, "fifo", "x"), CFileException);
    ::close(fd);
}

TEST(CSafeSaveFile, WriteFaultLeavesTheOldFileIntact) {
    struct Case { const char* name; int err; FileErrorCause cause; const char* prefix; };
    // A full disk and an exhausted quota reach the user as the same cause and text, while a medium
    // error gets its own.
    const Case cases[] = {
        {"disk full", ENOSPC, FileErrorCause::diskFull, "Disk full while accessing "},
        {"quota", EDQUOT, FileErrorCause::diskFull, "Disk full while accessing "},
        {"medium error", EIO, FileErrorCause::hardIO,
         "A hardware I/O error was reported while accessing "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedTempDir dir;
        const std::string path = dir.file("doc.evt");
        const std::string old = "old file\r\n\x1a\x02\x00\x00\x00 bytes";
        WriteFileText(path, old);
        std::optional<CFileException> error;
        {
            // The save writes 1000 bytes against a limit of 100, so it must fail however the data
            // is split into writes. The block ends before the checks, so the hook is gone by then.
            ScopedWriteFault fault(100, c.err);
            error = SafeSave(path, std::string(1000, 'n'));
        }
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->m_cause, c.cause);
        EXPECT_EQ(error->m_strFileName, path);
        EXPECT_EQ(error->GetErrorMessage(), c.prefix + path + ".");  // the target, not the temporary
        EXPECT_EQ(ReadFileText(path), old);
        EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"doc.evt"});
    }
}

TEST(CSafeSaveFile, RealFullFileSystemLeavesTheOldFileIntact) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    ScopedTempDir dir;
    const std::string mnt = dir.file("small");
    ::mkdir(mnt.c_str(), 0755);
    // Mounting can fail even for root, for instance in a container without that right, so this
    // skips and does not fail.
    if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    const std::string path = mnt + "/doc.evt";
    const std::string old(20 * 1024, 'o');
    WriteFileText(path, old);

    // The old file takes 20 of the 64 KiB, which leaves at most 44 for the temporary. 200 KiB
    // cannot fit, so the space runs out while the old file is still in place.
    const auto error = SafeSave(path, std::string(200 * 1024, 'n'), 4096);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->m_cause, FileErrorCause::diskFull);
    EXPECT_EQ(error->GetErrorMessage(), "Disk full while accessing " + path + ".");
    EXPECT_EQ(ReadFileText(path), old);
    EXPECT_EQ(FolderEntries(mnt), std::vector<std::string>{"doc.evt"});

    // More data than half the free space still goes through the temporary and succeeds.
    const std::string fits(30 * 1024, 'f');
    // The old 20 KiB and the new 30 KiB have to exist together until the commit, 50 of the 64 KiB.
    // That works just if the failed save above has given its space back.
    EXPECT_FALSE(SafeSave(path, fits).has_value());
    EXPECT_EQ(ReadFileText(path), fits);
    ::umount2(mnt.c_str(), MNT_DETACH);
}

TEST(CSafeSaveFile, KeepsPermissionsAndOwner) {
    ScopedTempDir dir;
    const std::string path = dir.file("doc.evt");
    WriteFileText(path, "old");
    ::chmod(path.c_str(), 0640);
    const bool root = ::geteuid() == 0;
    if (root) {
        // Changing a file's owner needs root, so owner and group are checked just in that case.
        // User 65534 differs from the user who saves, so a replacement that simply kept its
        // creator as owner would be noticed.
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    }
    ASSERT_FALSE(SafeSave(path, "new").has_value());
    EXPECT_EQ(ModeOf(path), 0640u);
    if (root) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }
}

TEST(CSafeSaveFile, SymbolicLinkSurvives) {
    struct Case { const char* name; std::string linkTarget; bool targetExists; };
    // An empty linkTarget stands for the absolute path of the real file, which is not known until
    // the temporary folder exists. The dangling row has its folder but no file yet, so the save
    // has to create the file where the link points.
    const Case cases[] = {
        {"absolute link", "", true},
        {"relative link", "real/doc.evt", true},
        {"dangling link", "real/later.evt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedTempDir dir;
        ::mkdir(dir.file("real").c_str(), 0755);
        const std::string real = c.targetExists ? dir.file("real/doc.evt") : dir.file(c.linkTarget);
        if (c.targetExists)
            WriteFileText(real, "old");
        const std::string link = dir.file("link.evt");
        // A relative target is resolved from the folder that holds the link, not from the current
        // folder, so "real/doc.evt" means the file in the temporary folder.
        ASSERT_EQ(::symlink((c.linkTarget.empty() ? real : c.linkTarget).c_str(), link.c_str()), 0);

        const auto error = SafeSave(link, "new");
        ASSERT_FALSE(error.has_value()) << error->GetErrorMessage();
        struct stat st {};
        ASSERT_EQ(::lstat(link.c_str(), &st), 0);
        // A plain rename onto the link's name would have replaced the link with a regular file and
        // left the real document old.
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_EQ(ReadFileText(real), "new");
    }
}

// A folder that takes no new file leaves no safe way to save: writing the file in place would
// risk its only copy, so the save is refused and the file stays byte for byte. Another folder
// still takes the document.
TEST(CSafeSaveFile, RefusedWhereTheFolderTakesNoNewFile) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to switch to an unprivileged user";
    ScopedTempDir dir;
    ::chmod(dir.path().c_str(), 0755);  // nobody may read the folder but not add to it
    const std::string path = dir.file("doc.evt");
    // The length is given because the text contains a zero byte, at which a string built from a
    // bare literal would end: 12 letters and blanks, 2 for the line end and 3 control bytes make
    // 17.
    const std::string old = std::string("old contents\r\n\x1a\x00\x01", 17) + std::string(5000, 'o');
    // The file itself is made writable for everyone, so the refusal can come from the folder
    // alone.
    WriteFileText(path, old);
    ::chmod(path.c_str(), 0666);
    ::mkdir(dir.file("open").c_str(), 0777);
    ::chmod(dir.file("open").c_str(), 0777);
    // The chmod just above is needed because mkdir takes the umask off the mode it is given: with
    // 022, 0777 would become 0755 and the unprivileged user could not save here.
    const std::string elsewhere = dir.file("open/copy.evt");
    // The exit code says which step went wrong: 1 if the open succeeded, 2 for a wrong cause or
    // text, 3 if the save into the other folder failed, and 0 if all went as expected.
    const int code = RunInChild([&] {
        if (!DropToNobody())
            return kChildSkip;
        CSafeSaveFile out;
        CFileException e;
        if (out.Open(path, &e))
            return 1;
        if (e.m_cause != FileErrorCause::accessDenied ||
            e.GetErrorMessage() != "Access to " + path + " was denied.")
            return 2;
        return SafeSave(elsewhere, "saved as").has_value() ? 3 : 0;
    });
    if (code == kChildSkip)
        GTEST_SKIP() << "could not switch to user 65534";
    EXPECT_EQ(code, 0);
    // Comparing inside EXPECT_TRUE keeps two strings of over 5000 bytes out of the failure output.
    EXPECT_TRUE(ReadFileText(path) == old) << "the old file changed";
    EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"doc.evt", "open"}));
    EXPECT_EQ(ReadFileText(elsewhere), "saved as");
}

// A name that leads to something other than a regular file: each gets its own text, for reading
// and for saving alike, nothing blocks (a FIFO with no writer, one with no reader) and the entry
// stays what it was.
class NoFileNames : public testing::Test {
protected:
    struct Case { const char* name; std::string path; FileErrorCause cause; std::string text; };

    void SetUp() override {
        ASSERT_EQ(::mkfifo(dir.file("pipe.evt").c_str(), 0600), 0);
        ASSERT_EQ(::mkdir(dir.file("folder.evt").c_str(), 0700), 0);
        // The two links name each other, so following either of them never ends and the system
        // gives up with an error. symlink does not ask whether its target exists, so the first can
        // be made before the second.
        ASSERT_EQ(::symlink("loop-b.evt", dir.file("loop-a.evt").c_str()), 0);
        ASSERT_EQ(::symlink("loop-a.evt", dir.file("loop-b.evt").c_str()), 0);
        m_socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string socketPath = dir.file("socket.evt");
        ASSERT_LT(socketPath.size(), sizeof address.sun_path);
        // copy adds no terminating zero. The address was zeroed at its definition and the check
        // above requires a shorter path than the array, so at least one zero remains after it.
        socketPath.copy(address.sun_path, socketPath.size());
        // bind is what creates the socket's entry in the folder; nothing needs to listen on it.
        ASSERT_EQ(::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    void TearDown() override { ::close(m_socket); }

    // The rows are built on request because their paths and texts contain the temporary folder's
    // name. /dev/null lies outside that folder, so Entries() says nothing about it.
    std::vector<Case> Cases() const {
        const std::string folder = dir.file("folder.evt"), pipe = dir.file("pipe.evt"),
                          socket = dir.file("socket.evt"), loop = dir.file("loop-a.evt");
        return {
            {"folder", folder, FileErrorCause::isFolder, folder + " is a folder, not a file."},
            {"FIFO", pipe, FileErrorCause::notRegularFile, pipe + " is not a regular file."},
            {"socket", socket, FileErrorCause::notRegularFile, socket + " is not a regular file."},
            {"device", "/dev/null", FileErrorCause::isDevice, "/dev/null is a device, not a file."},
            {"link loop", loop, FileErrorCause::linkLoop, loop + " is a link that loops."},
        };
    }

    std::vector<std::string> Entries() const { return FolderEntries(dir.path()); }

    ScopedTempDir dir;
    // GoogleTest calls TearDown even after a failed SetUp. Starting at -1 means that close then
    // fails harmlessly if SetUp stopped before the socket was made, where 0 would close standard
    // input.
    int m_socket = -1;
};

TEST_F(NoFileNames, RefusedForReadingWithTheirOwnText) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        CFile file;
        CFileException error;
        EXPECT_FALSE(file.Open(c.path, CFile::modeRead | CFile::shareDenyWrite, &error));
        EXPECT_EQ(error.m_cause, c.cause);
        EXPECT_EQ(error.GetErrorMessage(), c.text);
        EXPECT_FALSE(file.IsOpen());
    }
}

TEST_F(NoFileNames, RefusedAsSaveTargetsAndLeftAsTheyWere) {
    const std::vector<std::string> before = Entries();
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        CSafeSaveFile out;
        CFileException error;
        EXPECT_FALSE(out.Open(c.path, &error));
        EXPECT_EQ(error.m_cause, c.cause);
        EXPECT_EQ(error.GetErrorMessage(), c.text);
    }
    EXPECT_EQ(Entries(), before) << "no temporary is left and nothing is replaced";
    // Equal listings prove just that the names are the same. A regular file put in place of the
    // FIFO or the folder would not show there, so the types are checked too.
    struct stat st {};
    ASSERT_EQ(::lstat(dir.file("pipe.evt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(::lstat(dir.file("folder.evt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}
