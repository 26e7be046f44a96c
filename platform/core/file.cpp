/*
 * Opens, reads, writes and identifies regular files on POSIX descriptors, turning failed system
 * calls into file error causes. CFile's two ways of opening differ only in the system call they
 * hand to OpenWith, which checks the file type, takes the lock and truncates before the object
 * owns the descriptor. The whole-file readers share one loop that consumes the descriptor it is
 * given. Reading, writing and flushing need an open CFile and throw otherwise, while opening and
 * status calls report failure by returning false.
 */
#include "platform/core/file.h"
#include "platform/core/path.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <vector>

namespace {

// The static is built on first use, so the hook can be set or asked for during static
// initialisation too. An empty function means no fault is injected.
CFile::WriteFault& WriteFaultHook() {
    static CFile::WriteFault fault;
    return fault;
}

// Bytes written by every CFile of this process; the write-fault seam counts against it.
std::uint64_t g_bytesWritten = 0;

void CloseQuietly(int fd) {
    if (fd >= 0)
        ::close(fd);  // Linux releases the descriptor even when close reports EINTR
}

}  // namespace

int AfxFlock(int fd, int op) {
    int rc;
    do {
        rc = ::flock(fd, op);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

namespace {

// The read of both forms below; closes fd.
// 0, or why the file was not read: an errno value, ENXIO for what is not a regular file and
// EFBIG for a file larger than maxBytes.
int ReadOpenedRegularFile(int fd, std::string& data, std::size_t maxBytes) {
    // The callers pass the result of open, openat or dup straight in, so errno still belongs to
    // that call. On this path data keeps its old contents.
    if (fd < 0)
        return errno;
    struct stat st {};
    int err = 0;
    if (::fstat(fd, &st) != 0)
        err = errno;
    else if (!S_ISREG(st.st_mode))
        err = ENXIO;
    else if (static_cast<std::uint64_t>(st.st_size) > maxBytes)
        err = EFBIG;
    data.clear();
    if (err == 0)
        data.reserve(static_cast<std::size_t>(st.st_size));
    // Each chunk is checked against the limit before it is appended. With maxBytes 100000 and a
    // file that grew from 90000 to 140000 bytes, a first chunk of 65536 is kept and a second full
    // one would make 131072, so the loop ends with EFBIG and data still holds the first 65536.
    // Callers may use data only on success.
    char buf[65536];
    while (err == 0) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            err = n == 0 ? 0 : errno;
            break;
        }
        // The file may have grown since fstat.
        if (data.size() + static_cast<std::size_t>(n) > maxBytes)
            err = EFBIG;
        else
            data.append(buf, static_cast<std::size_t>(n));
    }
    CloseQuietly(fd);
    return err;
}

}  // namespace

bool AfxReadRegularFile(const std::string& path, std::string& data, std::size_t maxBytes) {
    return ReadOpenedRegularFile(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK), data, maxBytes) == 0;
}

// O_NOFOLLOW concerns the last component of name only: a link there makes openat fail with ELOOP,
// so the result is false.
bool AfxReadRegularFileAt(int dirFd, const std::string& name, std::string& data, std::size_t maxBytes) {
    return ReadOpenedRegularFile(::openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW),
                                 data, maxBytes) == 0;
}

bool AfxReadRegularFile(const std::string& path, std::string& data, std::size_t maxBytes,
                        CFileException& error) {
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone, &error))
        return false;
    // The helper closes what it is given, so it gets a duplicate and file keeps its own
    // descriptor. Both share one offset, which is still 0 because nothing has been read since
    // Open. A failing dup arrives as a negative fd and is reported through its errno.
    const int err = ReadOpenedRegularFile(::dup(file.GetHandle()), data, maxBytes);
    if (err == 0)
        return true;
    error = CFileException::FromErrno(err, file.GetFilePath());
    return false;
}

// A destructor must not throw, so errors from closing are dropped here; a caller that needs them
// calls Close first.
CFile::~CFile() { Abort(); }

bool CFile::Open(const std::string& path, unsigned flags, CFileException* error) {
    // The previous file and its lock are given up before the new name is even examined, so a
    // failed Open leaves the object closed.
    Abort();
    std::string full;
    if (const int err = AfxFullPathOrError(path, full)) {
        // No full path exists at this point, so the error names the path as the caller gave it.
        if (error)
            *error = CFileException(FileErrorCauseFromErrno(err), err, path);
        return false;
    }
    return OpenWith([&](int oflags) { return ::open(full.c_str(), oflags, 0666); }, full, flags, error);
}

bool CFile::OpenAt(int dirFd, const std::string& name, const std::string& shownName, unsigned flags,
                   CFileException* error, bool followLinks) {
    Abort();
    // With followLinks false, a link under name fails with ELOOP, which becomes the linkLoop
    // cause. shownName never reaches the system; it is what errors and GetFilePath report.
    const int noFollow = followLinks ? 0 : O_NOFOLLOW;
    return OpenWith([&](int oflags) { return ::openat(dirFd, name.c_str(), oflags | noFollow, 0666); }, shownName,
                    flags, error);
}

// Each failure after the open closes the local fd and leaves m_fd at -1. errno is copied before
// that close, which could overwrite it.
bool CFile::OpenWith(const std::function<int(int oflags)>& open, const std::string& full, unsigned flags,
                     CFileException* error) {
    const auto failWith = [&](FileErrorCause cause, int err) {
        if (error)
            *error = CFileException(cause, err, full);
        return false;
    };
    const auto fail = [&](int err) { return failWith(FileErrorCauseFromErrno(err), err); };

    // Non-blocking only for the open itself: a FIFO named as an event file must not hang us.
    int oflags = O_CLOEXEC | O_NONBLOCK;
    // modeRead is 0 and cannot be tested for, so reading is what remains when neither write flag
    // is set. If both are set, modeReadWrite wins.
    const bool writing = (flags & (modeWrite | modeReadWrite)) != 0;
    if (flags & modeReadWrite)
        oflags |= O_RDWR;
    else if (flags & modeWrite)
        oflags |= O_WRONLY;
    else
        oflags |= O_RDONLY;
    // No O_TRUNC: the file is cut only once our lock shows nobody else holds it.
    if (flags & modeCreate)
        oflags |= O_CREAT;

    int fd;
    do {
        fd = open(oflags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return fail(errno);
    // Only regular files hold documents; a folder, FIFO or device is refused up front.
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        CloseQuietly(fd);
        return fail(err);
    }
    if (!S_ISREG(st.st_mode)) {
        CloseQuietly(fd);
        // The cause comes from the mode because errno has no value for each kind of entry: EINVAL
        // alone would map to generic, while a FIFO should give notRegularFile.
        return failWith(FileErrorCauseFromMode(st.st_mode), S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    }
    (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    int lockOp = 0;
    if (flags & shareExclusive)
        lockOp = LOCK_EX;
    else if (flags & shareDenyWrite)
        lockOp = LOCK_SH;
    // LOCK_NB makes a conflicting lock fail at once with EWOULDBLOCK, reported as a sharing
    // violation, instead of waiting for the holder. With shareDenyNone or no share flag, no lock
    // is asked for.
    if (lockOp != 0 && AfxFlock(fd, lockOp | LOCK_NB) != 0) {
        const int err = errno;
        CloseQuietly(fd);
        return fail(err);
    }
    // modeCreate without a write mode creates a missing file but leaves an existing one at its
    // length, since ftruncate needs a descriptor open for writing.
    if ((flags & modeCreate) && writing && ::ftruncate(fd, 0) != 0) {
        const int err = errno;
        CloseQuietly(fd);
        return fail(err);
    }
    m_fd = fd;
    m_strFileName = full;
    return true;
}

// Loops over short reads, so a result below n means the end of the file was reached. An error
// after some bytes throws, and the count read so far is lost.
std::size_t CFile::Read(void* buffer, std::size_t n) {
    if (m_fd < 0)
        throw CFileException(FileErrorCause::invalidFile, EBADF, m_strFileName);
    auto* p = static_cast<char*>(buffer);
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::read(m_fd, p + got, std::min<std::size_t>(n - got, SSIZE_MAX));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            throw CFileException::FromErrno(errno, m_strFileName);
        }
        if (r == 0)
            break;
        got += static_cast<std::size_t>(r);
    }
    return got;
}

void CFile::Write(const void* buffer, std::size_t n) {
    if (m_fd < 0)
        throw CFileException(FileErrorCause::invalidFile, EBADF, m_strFileName);
    const auto* p = static_cast<const char*>(buffer);
    std::size_t left = n;
    while (left > 0) {
        // Asked before each write call, so also after a partial or interrupted one. A hook that
        // returns ENOSPC once written + size exceeds 100 lets 80 bytes pass, then sees (80, 30)
        // and causes a disk-full exception. Bytes already written stay in the file.
        if (const auto& fault = WriteFaultHook()) {
            if (const int err = fault(g_bytesWritten, left))
                throw CFileException::FromErrno(err, m_strFileName);
        }
        const ssize_t w = ::write(m_fd, p, std::min<std::size_t>(left, SSIZE_MAX));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            throw CFileException::FromErrno(errno, m_strFileName);
        }
        if (w == 0)  // a regular file that takes nothing more has no room left
            throw CFileException::FromErrno(ENOSPC, m_strFileName);
        g_bytesWritten += static_cast<std::uint64_t>(w);
        p += w;
        left -= static_cast<std::size_t>(w);
    }
}

void CFile::Flush() {
    if (m_fd < 0)
        throw CFileException(FileErrorCause::invalidFile, EBADF, m_strFileName);
    // EINVAL: a descriptor that cannot be synchronised (a pipe, /dev/null) has nothing to flush.
    if (::fsync(m_fd) != 0 && errno != EINVAL)
        throw CFileException::FromErrno(errno, m_strFileName);
}

void CFile::Close() {
    if (m_fd < 0)
        return;
    const int fd = m_fd;
    // Cleared before the close so that a throw leaves the object closed and the destructor cannot
    // close the same number again, which may by then belong to another file.
    m_fd = -1;
    if (::close(fd) != 0 && errno != EINTR)
        throw CFileException::FromErrno(errno, m_strFileName);
}

void CFile::Abort() {
    CloseQuietly(m_fd);
    m_fd = -1;
}

// 0 stands for an empty file, a closed object and a failed fstat alike.
std::uint64_t CFile::GetLength() const {
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

bool CFile::GetStatus(const std::string& path, CFileStatus& status) {
    std::string full;
    if (const int err = AfxFullPathOrError(path, full)) {
        // Puts the path error where a failed stat leaves its own, so errno holds the reason after
        // either false return. status is untouched in both cases.
        errno = err;
        return false;
    }
    struct stat st {};
    if (::stat(full.c_str(), &st) != 0)
        return false;
    status.m_mtime = st.st_mtime;
    status.m_size = static_cast<std::uint64_t>(st.st_size);
    status.m_mode = st.st_mode;
    // The bits for a file nobody may write; access() for this user (root passes it regardless).
    status.m_bReadOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
                         ::access(full.c_str(), W_OK) != 0;
    status.m_szFullName = full;
    return true;
}

namespace {
// Both lookups build the identity here, so one taken by name and one taken from a descriptor
// compare equal for the same unchanged file.
FileIdentity IdentityOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
            static_cast<std::uint64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
            static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}
}  // namespace

std::optional<FileIdentity> FileIdentity::Of(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return IdentityOf(st);
}

std::optional<FileIdentity> FileIdentity::OfHandle(int fd) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return std::nullopt;
    return IdentityOf(st);
}

// Replaces the hook for the whole process; passing an empty function removes it. The byte count is
// not reset.
void CFile::SetWriteFaultForTesting(WriteFault fault) { WriteFaultHook() = std::move(fault); }
