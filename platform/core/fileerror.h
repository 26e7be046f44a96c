#pragma once

#include <exception>
#include <optional>
#include <string>

// Why a file operation failed. The numbering is ours; only the texts are shown.
enum class FileErrorCause {
    none,
    generic,
    fileNotFound,
    badPath,
    tooManyOpenFiles,
    accessDenied,
    invalidFile,
    removeCurrentDir,
    directoryFull,
    badSeek,
    hardIO,
    sharingViolation,
    lockViolation,
    diskFull,
    endOfFile,
    // Names that lead somewhere, but not to a file that can hold a document.
    isFolder,
    linkLoop,
    notRegularFile,  // a FIFO or a socket
    isDevice,
    tooLarge,  // more than the reader takes (EFBIG)
};

// errno to cause: ENOENT not found, EACCES/EPERM/EROFS access denied, ENOSPC/EDQUOT disk full,
// EMFILE/ENFILE too many open files, ENOTDIR/ENAMETOOLONG bad path, EIO hardware error,
// EWOULDBLOCK (a held lock) sharing violation, EISDIR folder, ELOOP link loop, ENODEV device,
// ENXIO (a FIFO nobody reads, a socket) not a regular file, EFBIG too large, anything else
// generic.
FileErrorCause FileErrorCauseFromErrno(int err);

// Why an entry of this st_mode that is not a regular file holds no document.
FileErrorCause FileErrorCauseFromMode(unsigned mode);

// The message for a cause, with "%1" still in it.
const char* FileErrorText(FileErrorCause cause);

// The message for a cause with "%1" replaced by the file's full path.
std::string FormatFileError(FileErrorCause cause, const std::string& path);

// A failed open, read, write, flush or rename of a file.
class CFileException : public std::exception {
public:
    CFileException() = default;
    CFileException(FileErrorCause cause, int osError, std::string fileName)
        : m_cause(cause), m_lOsError(osError), m_strFileName(std::move(fileName)) {}

    static CFileException FromErrno(int err, std::string fileName) {
        return CFileException(FileErrorCauseFromErrno(err), err, std::move(fileName));
    }

    const char* what() const noexcept override { return FileErrorText(m_cause); }
    std::string GetErrorMessage() const { return FormatFileError(m_cause, m_strFileName); }

    FileErrorCause m_cause = FileErrorCause::none;
    int m_lOsError = 0;
    std::string m_strFileName;
};

// Raised by the archive; endOfFile is a read that needs more bytes than remain.
class CArchiveException : public std::exception {
public:
    enum Cause { none, generic, endOfFile, badIndex, badClass, badSchema };
    explicit CArchiveException(Cause cause = generic) : m_cause(cause) {}
    const char* what() const noexcept override;
    Cause m_cause;
};

// Raised after the user has already been told what went wrong; the framework reports nothing more.
class CUserException : public std::exception {
public:
    const char* what() const noexcept override { return "operation abandoned"; }
};

// What the user is told of an error met while opening or saving the file at fullPath: a file
// error's text, "Unexpected file format." for a file that ends too soon, nothing for an error
// already reported (CUserException), and defaultText for anything else.
std::optional<std::string> DescribeFileRoadError(std::exception_ptr error, const std::string& fullPath,
                                                 const char* defaultText);
