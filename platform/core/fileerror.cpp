/*
 * Turns failures into causes and causes into the sentences shown to the user. An errno value or a
 * file mode is first reduced to a FileErrorCause, which selects a text with a "%1" placeholder,
 * and formatting puts the path in. DescribeFileRoadError sits on top: it takes a caught exception
 * of any type and decides which text, if any, the user gets.
 */
#include "platform/core/fileerror.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/core/afxstring.h"
#include "platform/core/fwstrings.h"

// Values not listed, EINVAL for example, end up as generic. A caller that knows more than errno
// tells has to choose the cause itself.
FileErrorCause FileErrorCauseFromErrno(int err) {
    switch (err) {
    case 0: return FileErrorCause::none;
    case ENOENT: return FileErrorCause::fileNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return FileErrorCause::accessDenied;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return FileErrorCause::diskFull;
    case EMFILE:
    case ENFILE: return FileErrorCause::tooManyOpenFiles;
    case ENOTDIR:
    case ENAMETOOLONG: return FileErrorCause::badPath;
    case EIO: return FileErrorCause::hardIO;
    case EISDIR: return FileErrorCause::isFolder;
    case ELOOP: return FileErrorCause::linkLoop;
    case ENODEV: return FileErrorCause::isDevice;
    case ENXIO: return FileErrorCause::notRegularFile;
    case EFBIG: return FileErrorCause::tooLarge;
    // Where both names have the same value, as on Linux, a second case label would be a duplicate
    // and not compile, hence the preprocessor test.
    case EWOULDBLOCK:
#if EAGAIN != EWOULDBLOCK
    case EAGAIN:
#endif
        return FileErrorCause::sharingViolation;
    default: return FileErrorCause::generic;
    }
}

// Expects a mode already known not to be a regular file's; one that is would also fall through to
// notRegularFile.
FileErrorCause FileErrorCauseFromMode(unsigned mode) {
    if (S_ISDIR(mode)) return FileErrorCause::isFolder;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return FileErrorCause::isDevice;
    return FileErrorCause::notRegularFile;
}

const char* FileErrorText(FileErrorCause cause) {
    // There is no default label, so a compiler that checks enum switches can point out a new cause
    // without a text. The pointers are to string literals, so nobody frees them, and the text for
    // none has no "%1".
    switch (cause) {
    case FileErrorCause::none: return "No error occurred.";
    case FileErrorCause::generic: return "An unknown error occurred while accessing %1.";
    case FileErrorCause::fileNotFound: return "%1 was not found.";
    case FileErrorCause::badPath: return "%1 contains an invalid path.";
    case FileErrorCause::tooManyOpenFiles:
        return "%1 could not be opened because there are too many open files.";
    case FileErrorCause::accessDenied: return "Access to %1 was denied.";
    case FileErrorCause::invalidFile: return "An invalid file handle was associated with %1.";
    case FileErrorCause::removeCurrentDir:
        return "%1 could not be removed because it is the current directory.";
    case FileErrorCause::directoryFull:
        return "%1 could not be created because the directory is full.";
    case FileErrorCause::badSeek: return "Seek failed on %1";
    case FileErrorCause::hardIO: return "A hardware I/O error was reported while accessing %1.";
    case FileErrorCause::sharingViolation:
        return "A sharing violation occurred while accessing %1.";
    case FileErrorCause::lockViolation: return "A locking violation occurred while accessing %1.";
    case FileErrorCause::diskFull: return "Disk full while accessing %1.";
    case FileErrorCause::endOfFile: return "An attempt was made to access %1 past its end.";
    case FileErrorCause::isFolder: return "%1 is a folder, not a file.";
    case FileErrorCause::linkLoop: return "%1 is a link that loops.";
    case FileErrorCause::notRegularFile: return "%1 is not a regular file.";
    case FileErrorCause::isDevice: return "%1 is a device, not a file.";
    case FileErrorCause::tooLarge: return "%1 is too large to be read.";
    }
    // A value outside the enumeration (a corrupted cause) still gets a readable text.
    return "An unknown error occurred while accessing %1.";
}

std::string FormatFileError(FileErrorCause cause, const std::string& path) {
    return AfxFormatString1(FileErrorText(cause), path);
}

const char* CArchiveException::what() const noexcept {
    if (m_cause == endOfFile)
        return fwstr::kUnexpectedFileFormat;
    return "An archive error occurred.";
}

// Rethrowing is how the type behind an exception_ptr is found. A handler that does not return
// falls through to defaultText, as does a null error, an archive error other than endOfFile or a
// file error with cause none. defaultText must therefore not be null.
std::optional<std::string> DescribeFileRoadError(std::exception_ptr error, const std::string& fullPath,
                                                 const char* defaultText) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const CUserException&) {
        // An empty optional tells the caller to show nothing, which differs from an empty message.
        return std::nullopt;
    } catch (const CArchiveException& e) {
        if (e.m_cause == CArchiveException::endOfFile) return std::string(fwstr::kUnexpectedFileFormat);
    } catch (const CFileException& e) {
        // Uses fullPath and not the name stored in the exception, which may differ. A diskFull
        // error raised for /tmp/x while saving /docs/a reads "Disk full while accessing /docs/a."
        if (e.m_cause != FileErrorCause::none) return FormatFileError(e.m_cause, fullPath);
    } catch (...) {
    }
    return std::string(defaultText);
}
