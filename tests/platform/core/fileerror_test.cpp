/*
 * Pins down how a failed file operation becomes a sentence for the user. An errno value is mapped
 * to a cause, the cause selects a text, and the path fills the "%1" in that text. The file
 * exception carries the cause and the system error together and builds its message the same way. A
 * last function turns a caught exception of unknown type into one message, or into none. Where a
 * test loops over a table, a trace names the row that failed.
 */
#include "platform/core/fileerror.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <new>
#include <optional>

// Two rows are irregular and must stay so: the text for none has no placeholder, and the one for
// badSeek has no closing full stop. Code that looks for "%1" has to cope with its absence.
TEST(FileError, TextsByCause) {
    struct Case { FileErrorCause cause; const char* text; };
    const Case cases[] = {
        {FileErrorCause::none, "No error occurred."},
        {FileErrorCause::generic, "An unknown error occurred while accessing %1."},
        {FileErrorCause::fileNotFound, "%1 was not found."},
        {FileErrorCause::badPath, "%1 contains an invalid path."},
        {FileErrorCause::tooManyOpenFiles,
         "%1 could not be opened because there are too many open files."},
        {FileErrorCause::accessDenied, "Access to %1 was denied."},
        {FileErrorCause::invalidFile, "An invalid file handle was associated with %1."},
        {FileErrorCause::removeCurrentDir,
         "%1 could not be removed because it is the current directory."},
        {FileErrorCause::directoryFull, "%1 could not be created because the directory is full."},
        {FileErrorCause::badSeek, "Seek failed on %1"},
        {FileErrorCause::hardIO, "A hardware I/O error was reported while accessing %1."},
        {FileErrorCause::sharingViolation, "A sharing violation occurred while accessing %1."},
        {FileErrorCause::lockViolation, "A locking violation occurred while accessing %1."},
        {FileErrorCause::diskFull, "Disk full while accessing %1."},
        {FileErrorCause::endOfFile, "An attempt was made to access %1 past its end."},
        {FileErrorCause::isFolder, "%1 is a folder, not a file."},
        {FileErrorCause::linkLoop, "%1 is a link that loops."},
        {FileErrorCause::notRegularFile, "%1 is not a regular file."},
        {FileErrorCause::isDevice, "%1 is a device, not a file."},
        {FileErrorCause::tooLarge, "%1 is too large to be read."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(FileErrorText(c.cause), c.text);
    }
}

TEST(FileError, FormatReplacesThePlaceholderOnce) {
    EXPECT_EQ(FormatFileError(FileErrorCause::fileNotFound, "/home/anna/b.evt"),
              "/home/anna/b.evt was not found.");
    // A path that itself holds "%1" is not substituted again.
    EXPECT_EQ(FormatFileError(FileErrorCause::diskFull, "/tmp/%1.evt"),
              "Disk full while accessing /tmp/%1.evt.");
    // With no "%1" in the text for none, the path "/x" is dropped rather than appended.
    EXPECT_EQ(FormatFileError(FileErrorCause::none, "/x"), "No error occurred.");
}

// Several errno values share a cause: EACCES, EPERM and EROFS all become accessDenied. EINVAL has
// no cause of its own and falls to generic. On Linux EWOULDBLOCK and EAGAIN are the same number,
// so a switch over errno can hold just one of them as a label.
TEST(FileError, CauseFromErrno) {
    struct Case { const char* name; int err; FileErrorCause cause; };
    const Case cases[] = {
        {"ENOENT", ENOENT, FileErrorCause::fileNotFound},
        {"EACCES", EACCES, FileErrorCause::accessDenied},
        {"EPERM", EPERM, FileErrorCause::accessDenied},
        {"EROFS", EROFS, FileErrorCause::accessDenied},
        {"ENOSPC", ENOSPC, FileErrorCause::diskFull},
        {"EDQUOT", EDQUOT, FileErrorCause::diskFull},
        {"EMFILE", EMFILE, FileErrorCause::tooManyOpenFiles},
        {"ENFILE", ENFILE, FileErrorCause::tooManyOpenFiles},
        {"ENOTDIR", ENOTDIR, FileErrorCause::badPath},
        {"ENAMETOOLONG", ENAMETOOLONG, FileErrorCause::badPath},
        {"EIO", EIO, FileErrorCause::hardIO},
        {"EWOULDBLOCK", EWOULDBLOCK, FileErrorCause::sharingViolation},
        {"EAGAIN", EAGAIN, FileErrorCause::sharingViolation},
        {"EISDIR", EISDIR, FileErrorCause::isFolder},
        {"ELOOP", ELOOP, FileErrorCause::linkLoop},
        {"ENODEV", ENODEV, FileErrorCause::isDevice},
        {"ENXIO: a FIFO without reader, a socket", ENXIO, FileErrorCause::notRegularFile},
        {"EFBIG", EFBIG, FileErrorCause::tooLarge},
        {"EINVAL", EINVAL, FileErrorCause::generic},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileErrorCauseFromErrno(c.err), c.cause);
    }
}

TEST(FileError, ExceptionsDescribeThemselves) {
    // The errno is kept beside the derived cause, because diskFull alone would not tell ENOSPC
    // from EDQUOT.
    const auto e = CFileException::FromErrno(ENOSPC, "/data/b.evt");
    EXPECT_EQ(e.m_cause, FileErrorCause::diskFull);
    EXPECT_EQ(e.m_lOsError, ENOSPC);
    EXPECT_EQ(e.GetErrorMessage(), "Disk full while accessing /data/b.evt.");

    // The temporary exception lives until the comparison is done, so the pointer from what() is
    // still valid there.
    EXPECT_STREQ(CArchiveException(CArchiveException::endOfFile).what(), "Unexpected file format.");
    EXPECT_STRNE(CArchiveException(CArchiveException::generic).what(), "Unexpected file format.");
}

TEST(FileError, FileRoadErrorsAreDescribedOnce) {
    // An exception_ptr lets one table hold unrelated exception types; the function under test has
    // to rethrow it to learn which one it holds. A message of nullopt means that there is nothing
    // left to tell the user.
    struct Case { const char* name; std::exception_ptr error; std::optional<std::string> message; };
    const Case cases[] = {
        {"file error", std::make_exception_ptr(CFileException(FileErrorCause::accessDenied, EACCES, "/tmp/t")),
         "Access to /x/a.evt was denied."},
        {"disk full", std::make_exception_ptr(CFileException::FromErrno(ENOSPC, "/x/a.evt")),
         "Disk full while accessing /x/a.evt."},
        {"file ends early", std::make_exception_ptr(CArchiveException(CArchiveException::endOfFile)),
         "Unexpected file format."},
        {"other archive error", std::make_exception_ptr(CArchiveException(CArchiveException::generic)),
         "Failed to open document."},
        {"already reported", std::make_exception_ptr(CUserException()), std::nullopt},
        {"no memory", std::make_exception_ptr(std::bad_alloc()), "Failed to open document."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The path comes from the caller, not from the exception: the first row's exception names
        // /tmp/t, yet its message must name /x/a.evt. The third argument is the fallback, expected
        // for the generic archive error and for bad_alloc. Since nullopt differs from an empty
        // string, returning "" would fail the "already reported" row.
        EXPECT_EQ(DescribeFileRoadError(c.error, "/x/a.evt", "Failed to open document."), c.message);
    }
}
