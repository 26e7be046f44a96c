#include "platform/core/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

namespace {

CFile::WriteFault& WriteFaultHook() {
    static CFile::WriteFault fault;
    return fault;
}

// Bytes written by every CFile of this process; the write-fault seam counts against it.
std::uint64_t g_bytesWritten = 0;

int FlockRetrying(int fd, int op) {
    int rc;
    do {
        rc = ::flock(fd, op);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

void CloseQuietly(int fd) {
    if (fd >= 0)
        ::close(fd);  // Linux releases the descriptor even when close reports EINTR
}

std::string DirName(const std::string& fullPath) {
    const auto slash = fullPath.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return "/";
    return fullPath.substr(0, slash);
}

// Folds "." and ".." and repeated slashes of an absolute path, as text.
std::string NormalizeAbsolute(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && path[i] == '/')
            ++i;
        const std::size_t start = i;
        while (i < path.size() && path[i] != '/')
            ++i;
        const std::string part = path.substr(start, i - start);
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    if (parts.empty())
        return "/";
    std::string out;
    for (const auto& part : parts)
        out += "/" + part;
    return out;
}

// Follows symbolic links of the last component until a non-link (or a missing name, which a
// save then creates where the link points).
bool ResolveLinks(const std::string& fullPath, std::string& resolved, int& err) {
    resolved = fullPath;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(resolved.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        std::vector<char> buf(PATH_MAX + 1);
        const ssize_t n = ::readlink(resolved.c_str(), buf.data(), buf.size() - 1);
        if (n < 0) {
            err = errno;
            return false;
        }
        const std::string target(buf.data(), static_cast<std::size_t>(n));
        resolved = NormalizeAbsolute(target[0] == '/' ? target : DirName(resolved) + "/" + target);
    }
    err = ELOOP;
    return false;
}

void FsyncFolder(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);  // some file systems refuse this; the rename has happened either way
        ::close(fd);
    }
}

mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

}  // namespace

CFile::~CFile() { Abort(); }

bool CFile::Open(const std::string& path, unsigned flags, CFileException* error) {
    Abort();
    const std::string full = AfxFullPath(path);
    const auto fail = [&](int err) {
        if (error)
            *error = CFileException::FromErrno(err, full.empty() ? path : full);
        return false;
    };
    if (full.empty())
        return fail(errno ? errno : ENOENT);

    // Non-blocking only for the open itself: a FIFO named as an event file must not hang us.
    int oflags = O_CLOEXEC | O_NONBLOCK;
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
        fd = ::open(full.c_str(), oflags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return fail(errno);
    // Only regular files hold documents; a folder, FIFO or device is refused up front.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = st.st_mode == 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        CloseQuietly(fd);
        return fail(err);
    }
    (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    int lockOp = 0;
    if (flags & shareExclusive)
        lockOp = LOCK_EX;
    else if (flags & shareDenyWrite)
        lockOp = LOCK_SH;
    if (lockOp != 0 && FlockRetrying(fd, lockOp | LOCK_NB) != 0) {
        const int err = errno;
        CloseQuietly(fd);
        return fail(err);
    }
    if ((flags & modeCreate) && writing && ::ftruncate(fd, 0) != 0) {
        const int err = errno;
        CloseQuietly(fd);
        return fail(err);
    }
    m_fd = fd;
    m_strFileName = full;
    return true;
}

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
    m_fd = -1;
    if (::close(fd) != 0 && errno != EINTR)
        throw CFileException::FromErrno(errno, m_strFileName);
}

void CFile::Abort() {
    CloseQuietly(m_fd);
    m_fd = -1;
}

std::uint64_t CFile::GetLength() const {
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

bool CFile::GetStatus(const std::string& path, CFileStatus& status) {
    const std::string full = AfxFullPath(path);
    struct stat st {};
    if (full.empty() || ::stat(full.c_str(), &st) != 0)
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

void CFile::SetWriteFaultForTesting(WriteFault fault) { WriteFaultHook() = std::move(fault); }

std::string AfxFullPath(const std::string& name) {
    std::string s = name;
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        s = s.substr(1, s.size() - 2);
    if (s.empty())
        return {};
    if (s[0] != '/') {
        std::vector<char> cwd(PATH_MAX + 1);
        if (::getcwd(cwd.data(), cwd.size()) == nullptr)
            return {};
        s = std::string(cwd.data()) + "/" + s;
    }
    return NormalizeAbsolute(s);
}

bool AfxComparePath(const std::string& a, const std::string& b) {
    const std::string fa = AfxFullPath(a);
    const std::string fb = AfxFullPath(b);
    struct stat sa {}, sb {};
    if (!fa.empty() && !fb.empty() && ::stat(fa.c_str(), &sa) == 0 && ::stat(fb.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return fa == fb;
}

std::string AfxGetFileName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// --- CSafeSaveFile -------------------------------------------------------------------------

CSafeSaveFile::~CSafeSaveFile() {
    if (!m_bDone)
        Abort();
}

bool CSafeSaveFile::Open(const std::string& targetPath, CFileException* error) {
    Abort();
    m_bDone = false;
    m_bCreatedTarget = false;
    m_strTempName.clear();
    m_strShownName = AfxFullPath(targetPath);
    const auto fail = [&](int err) {
        if (error)
            *error = CFileException::FromErrno(err, m_strShownName.empty() ? targetPath
                                                                            : m_strShownName);
        m_targetLock.Abort();
        m_bDone = true;
        return false;
    };
    if (m_strShownName.empty())
        return fail(errno ? errno : ENOENT);
    int err = 0;
    if (!ResolveLinks(m_strShownName, m_strTarget, err))
        return fail(err);

    struct stat st {};
    const bool exists = ::stat(m_strTarget.c_str(), &st) == 0;
    if (!exists && errno != ENOENT)
        return fail(errno);
    if (exists) {
        if (S_ISDIR(st.st_mode))
            return fail(EISDIR);
        // Replacing by rename needs no write permission on the file; honour it all the same.
        if (::access(m_strTarget.c_str(), W_OK) != 0)
            return fail(errno);
        // The exclusive lock keeps readers and other writers out until the new data is in place.
        CFileException lockError;
        if (!m_targetLock.Open(m_strTarget, CFile::modeRead | CFile::shareExclusive, &lockError)) {
            if (lockError.m_cause != FileErrorCause::accessDenied)
                return fail(lockError.m_lOsError);
        }
    }

    // The temporary's name: a hidden sibling, its stem cut so the whole stays a valid name.
    const std::string dir = DirName(m_strTarget);
    std::string stem = AfxGetFileName(m_strTarget).substr(0, 200);
    std::string tmpl = dir + "/." + stem + ".XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    const int fd = ::mkostemp(buf.data(), O_CLOEXEC);
    if (fd < 0) {
        const int mkErr = errno;
        if (mkErr != EACCES && mkErr != EROFS && mkErr != EPERM)
            return fail(mkErr);
        // The folder cannot take a new name: write the existing file in place. Our own lock
        // would block the open's lock, so it is handed over to the open.
        m_targetLock.Abort();
        CFileException openError;
        if (!m_file.Open(m_strTarget, CFile::modeWrite | CFile::modeCreate | CFile::shareExclusive,
                         &openError))
            return fail(openError.m_lOsError);
        m_bCreatedTarget = !exists;
        m_file.m_strFileName = m_strShownName;
        return true;
    }
    m_strTempName = buf.data();
    if (exists) {
        // Owner first: changing it clears set-id bits that the mode then restores.
        if (::fchown(fd, st.st_uid, st.st_gid) != 0)
            (void)::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
        (void)::fchmod(fd, st.st_mode & 07777);
    } else {
        (void)::fchmod(fd, 0666 & ~CurrentUmask());
    }
    m_file.Abort();
    m_file.m_fd = fd;
    m_file.m_strFileName = m_strShownName;  // errors name the file the user chose
    m_bCreatedTarget = !exists;
    return true;
}

void CSafeSaveFile::Commit() {
    if (m_bDone || !m_file.IsOpen())
        throw CFileException(FileErrorCause::invalidFile, EBADF, m_strShownName);
    try {
        m_file.Flush();
        m_file.Close();
        if (!m_strTempName.empty()) {
            if (::rename(m_strTempName.c_str(), m_strTarget.c_str()) != 0)
                throw CFileException::FromErrno(errno, m_strShownName);
            m_strTempName.clear();
            FsyncFolder(DirName(m_strTarget));
        }
    } catch (...) {
        Abort();
        throw;
    }
    m_targetLock.Abort();
    m_bDone = true;
}

void CSafeSaveFile::Abort() {
    m_file.Abort();
    if (!m_bDone) {
        if (!m_strTempName.empty())
            ::unlink(m_strTempName.c_str());
        else if (m_bCreatedTarget && !m_strTarget.empty())
            ::unlink(m_strTarget.c_str());  // written in place to a name we created
    }
    m_strTempName.clear();
    m_targetLock.Abort();
    m_bDone = true;
}
