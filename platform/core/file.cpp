#include "platform/core/file.h"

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
bool ReadOpenedRegularFile(int fd, std::string& data, std::size_t maxBytes) {
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) <= maxBytes;
    data.clear();
    if (ok)
        data.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        // The file may have grown since fstat.
        ok = data.size() + static_cast<std::size_t>(n) <= maxBytes;
        if (ok)
            data.append(buf, static_cast<std::size_t>(n));
    }
    CloseQuietly(fd);
    return ok;
}

}  // namespace

bool AfxReadRegularFile(const std::string& path, std::string& data, std::size_t maxBytes) {
    return ReadOpenedRegularFile(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK), data, maxBytes);
}

bool AfxReadRegularFileAt(int dirFd, const std::string& name, std::string& data, std::size_t maxBytes) {
    return ReadOpenedRegularFile(::openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW),
                                 data, maxBytes);
}

bool AfxReadRegularFile(const std::string& path, std::string& data, std::size_t maxBytes,
                        CFileException& error) {
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone, &error))
        return false;
    const int fd = ::dup(file.GetHandle());
    if (fd >= 0 && ReadOpenedRegularFile(fd, data, maxBytes))
        return true;
    error = fd < 0 ? CFileException::FromErrno(errno, file.GetFilePath())
                   : CFileException(FileErrorCause::generic, EFBIG, file.GetFilePath());
    return false;
}

CFile::~CFile() { Abort(); }

bool CFile::Open(const std::string& path, unsigned flags, CFileException* error) {
    Abort();
    std::string full;
    const auto failWith = [&](FileErrorCause cause, int err) {
        if (error)
            *error = CFileException(cause, err, full.empty() ? path : full);
        return false;
    };
    const auto fail = [&](int err) { return failWith(FileErrorCauseFromErrno(err), err); };
    if (const int err = AfxFullPathOrError(path, full))
        return fail(err);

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
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        CloseQuietly(fd);
        return fail(err);
    }
    if (!S_ISREG(st.st_mode)) {
        CloseQuietly(fd);
        return failWith(FileErrorCauseFromMode(st.st_mode), S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    }
    (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    int lockOp = 0;
    if (flags & shareExclusive)
        lockOp = LOCK_EX;
    else if (flags & shareDenyWrite)
        lockOp = LOCK_SH;
    if (lockOp != 0 && AfxFlock(fd, lockOp | LOCK_NB) != 0) {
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
    std::string full;
    if (const int err = AfxFullPathOrError(path, full)) {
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

void CFile::SetWriteFaultForTesting(WriteFault fault) { WriteFaultHook() = std::move(fault); }

int AfxFullPathOrError(const std::string& name, std::string& full) {
    full.clear();
    std::string s = name;
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        s = s.substr(1, s.size() - 2);
    if (s.empty())
        return ENOENT;
    std::error_code ec;
    const std::string absolute = std::filesystem::absolute(s, ec).string();
    if (ec)
        return ec.value() ? ec.value() : ENOENT;
    // Only "." and repeated slashes are dropped. "name/.." stays: where it leads depends on
    // whether name is a link, which the file system knows and the text does not.
    std::size_t i = 0;
    while (i < absolute.size()) {
        while (i < absolute.size() && absolute[i] == '/')
            ++i;
        const std::size_t start = i;
        while (i < absolute.size() && absolute[i] != '/')
            ++i;
        const std::string_view part(absolute.data() + start, i - start);
        if (!part.empty() && part != ".")
            (full += '/') += part;
    }
    // A trailing "/" or "/." asks for a folder; keep that meaning.
    if (full.empty() || absolute.back() == '/' || absolute.ends_with("/."))
        full += '/';
    return 0;
}

std::string AfxFullPath(const std::string& name) {
    std::string full;
    AfxFullPathOrError(name, full);
    return full;
}

bool AfxComparePath(const std::string& a, const std::string& b) {
    // A trailing slash only asks for a folder; it names the same place.
    const auto full = [](const std::string& name) {
        std::string f = AfxFullPath(name);
        if (f.size() > 1 && f.back() == '/')
            f.pop_back();
        return f;
    };
    const std::string fa = full(a);
    const std::string fb = full(b);
    if (fa.empty() || fb.empty())
        return fa == fb;
    struct stat sa {}, sb {};
    if (::stat(fa.c_str(), &sa) == 0 && ::stat(fb.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    // Where a name does not exist, the real place of the part that does decides.
    std::error_code ea, eb;
    const auto ra = std::filesystem::weakly_canonical(fa, ea);
    const auto rb = std::filesystem::weakly_canonical(fb, eb);
    return !ea && !eb ? ra == rb : fa == fb;
}

int AfxResolveSaveTarget(const std::string& fullPath, std::string& target) {
    namespace fs = std::filesystem;
    std::string path = fullPath;
    for (int hops = 0; hops < 40; ++hops) {
        const fs::path p(path);
        const fs::path name = p.filename();
        if (name.empty() || name == "." || name == "..")
            return EISDIR;
        // The folder as the kernel reaches it: every link and ".." resolved in order.
        std::error_code ec;
        const fs::path folder = fs::canonical(p.parent_path(), ec);
        if (ec)
            return ec.value();
        const std::string candidate = (folder / name).string();
        struct stat st {};
        if (::lstat(candidate.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = candidate;
            return 0;
        }
        // A link, dangling or not: the save writes where it points, as open(O_CREAT) would.
        std::vector<char> buf(PATH_MAX + 1);
        const ssize_t n = ::readlink(candidate.c_str(), buf.data(), buf.size() - 1);
        if (n < 0)
            return errno;
        const std::string link(buf.data(), static_cast<std::size_t>(n));
        path = !link.empty() && link[0] == '/' ? link : (folder / link).string();
    }
    return ELOOP;
}

std::string AfxGetFileName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}


bool AfxMakePrivateFolders(const std::string& dir) {
    std::size_t pos = 1;
    while (pos <= dir.size()) {
        const auto slash = dir.find('/', pos);
        const std::string part = dir.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
        pos = slash + 1;
    }
    struct stat st {};
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
