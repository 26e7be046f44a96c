#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/core/safesavefile.h"
#include "platform/core/archive.h"
#include "platform/core/path.h"

namespace {

constexpr const char* kTemporaryMark = ".yorvel-save-";
constexpr std::size_t kRandomPart = 6;   // mkostemp's "XXXXXX"
constexpr std::size_t kStemLimit = 200;  // the whole name stays within NAME_MAX

std::string DirName(const std::string& fullPath) {
    const auto slash = fullPath.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return "/";
    return fullPath.substr(0, slash);
}

// The descriptor still is the file under that name in the folder (nobody removed or replaced it).
bool StillNamed(int fd, int dirFd, const std::string& name) {
    struct stat byFd {}, byName {};
    return ::fstat(fd, &byFd) == 0 && ::fstatat(dirFd, name.c_str(), &byName, AT_SYMLINK_NOFOLLOW) == 0 &&
           byFd.st_dev == byName.st_dev && byFd.st_ino == byName.st_ino;
}

// A temporary whose lock can be taken belongs to no living save: its writer was killed or
// crashed. The lock is held while the name goes, so a writer that has just made the file and
// not yet locked it finds its name gone and makes another.
void RemoveStaleTemporaries(int dirFd, const std::string& start) {
    const int listFd = ::dup(dirFd);
    DIR* d = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!d) {
        if (listFd >= 0)
            ::close(listFd);
        return;
    }
    ::rewinddir(d);
    while (const dirent* entry = ::readdir(d)) {
        const std::string name = entry->d_name;
        if (name.size() != start.size() + kRandomPart || name.compare(0, start.size(), start) != 0)
            continue;
        const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && AfxFlock(fd, LOCK_EX | LOCK_NB) == 0 &&
            StillNamed(fd, dirFd, name))
            ::unlinkat(dirFd, name.c_str(), 0);
        ::close(fd);
    }
    ::closedir(d);
}

// Drawn afresh from the kernel each time, as mkostemp does: no state shared between threads,
// nor copied into a forked child.
std::string RandomPart() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[kRandomPart] = {};
    for (std::size_t got = 0; got < sizeof bytes;) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n > 0)
            got += static_cast<std::size_t>(n);
        else if (errno != EINTR)
            break;  // left as they are: O_EXCL still keeps every name to one save
    }
    std::string part;
    for (const unsigned char b : bytes)
        part += kLetters[b % (sizeof kLetters - 1)];
    return part;
}

// The name in its folder as the kernel reaches that folder; a link of the name itself is kept.
int BesideResolvedFolder(const std::string& fullPath, std::string& target) {
    const std::string name = AfxGetFileName(fullPath);
    if (name.empty() || name == "." || name == "..")
        return EISDIR;
    char* folder = ::realpath(DirName(fullPath).c_str(), nullptr);
    if (!folder)
        return errno;
    target = std::string(folder) + (folder[1] ? "/" : "") + name;
    ::free(folder);
    return 0;
}

mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

}  // namespace

CSafeSaveFile::~CSafeSaveFile() {
    if (!m_bDone)
        Abort();
}

std::string CSafeSaveFile::TemporaryPrefix(const std::string& realTarget) {
    return DirName(realTarget) + "/" + TemporaryStart(AfxGetFileName(realTarget));
}

std::string CSafeSaveFile::TemporaryStart(const std::string& name) {
    return "." + name.substr(0, kStemLimit) + kTemporaryMark;
}

int CSafeSaveFile::CreateTemporary() {
    const std::string start = TemporaryStart(m_strName);
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string name = start + RandomPart();
        const int fd = ::openat(m_dirFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return errno;
        // Locked before a byte is written; another save clearing leftovers may have taken the
        // file in the moment before, and then its name is gone.
        if (AfxFlock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, m_dirFd, name)) {
            m_file.Abort();
            m_file.m_fd = fd;
            m_strTempName = name;
            return 0;
        }
        ::close(fd);
    }
    return EEXIST;
}

void CSafeSaveFile::Reset() {
    Abort();
    m_bDone = false;
    m_strTempName.clear();
    m_strShownName.clear();
    m_written.reset();
}

bool CSafeSaveFile::Open(const std::string& targetPath, CFileException* error, unsigned newFileMode,
                         Links links) {
    Reset();
    const auto fail = [&](int err) {
        if (error)
            *error = CFileException(FileErrorCauseFromErrno(err), err, m_strShownName.empty() ? targetPath : m_strShownName);
        m_bDone = true;
        return false;
    };
    if (const int err = AfxFullPathOrError(targetPath, m_strShownName))
        return fail(err);
    std::string target;
    if (links == Links::follow) {
        if (const int err = AfxResolveSaveTarget(m_strShownName, target))
            return fail(err);
    } else if (const int err = BesideResolvedFolder(m_strShownName, target)) {
        return fail(err);
    }
    // Held open, so every step below meets the same folder. One the user may write to but not
    // list is still reached, only its leftovers are not cleared.
    const std::string folder = DirName(target);
    m_dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_dirFd < 0 && errno == EACCES)
        m_dirFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_dirFd < 0)
        return fail(errno);
    m_strName = AfxGetFileName(target);
    return OpenInFolder(error, newFileMode, links);
}

bool CSafeSaveFile::OpenIn(int folderFd, const std::string& name, CFileException* error, unsigned newFileMode) {
    Reset();
    m_strShownName = name;
    m_strName = name;
    m_dirFd = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    if (m_dirFd < 0) {
        if (error)
            *error = CFileException::FromErrno(errno, name);
        m_bDone = true;
        return false;
    }
    return OpenInFolder(error, newFileMode, Links::replace);
}

bool CSafeSaveFile::OpenInFolder(CFileException* error, unsigned newFileMode, Links links) {
    const auto failWith = [&](FileErrorCause cause, int err) {
        if (error)
            *error = CFileException(cause, err, m_strShownName);
        Abort();
        return false;
    };
    const auto fail = [&](int err) { return failWith(FileErrorCauseFromErrno(err), err); };
    const char* name = m_strName.c_str();
    struct stat st {};
    const int found = ::fstatat(m_dirFd, name, &st, links == Links::follow ? 0 : AT_SYMLINK_NOFOLLOW);
    if (found != 0 && errno != ENOENT)
        return fail(errno);
    // A link about to be replaced is no file to take permissions or a lock from.
    const bool exists = found == 0 && !S_ISLNK(st.st_mode);
    if (exists) {
        if (S_ISDIR(st.st_mode))
            return fail(EISDIR);
        // Replacing by rename needs no write permission on the file; honour it all the same.
        if (::faccessat(m_dirFd, name, W_OK, 0) != 0)
            return fail(errno);
        // The exclusive lock keeps readers and other writers out until the new data is in place.
        CFileException lockError;
        if (!m_targetLock.OpenAt(m_dirFd, m_strName, m_strShownName, CFile::modeRead | CFile::shareExclusive,
                                 &lockError, links == Links::follow)) {
            if (lockError.m_cause != FileErrorCause::accessDenied)
                return failWith(lockError.m_cause, lockError.m_lOsError);  // a FIFO or device too
        }
    }

    RemoveStaleTemporaries(m_dirFd, TemporaryStart(m_strName));
    // No temporary, no save: writing the target in place would put its only copy at risk.
    if (const int err = CreateTemporary())
        return fail(err);
    const int fd = m_file.m_fd;
    if (exists) {
        // Owner first: changing it clears set-id bits that the mode then restores.
        if (::fchown(fd, st.st_uid, st.st_gid) != 0)
            (void)::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
        (void)::fchmod(fd, st.st_mode & 07777);
    } else {
        (void)::fchmod(fd, static_cast<mode_t>(newFileMode & 0777) & ~CurrentUmask());
    }
    m_file.m_strFileName = m_strShownName;  // errors name the file the user chose
    return true;
}

void CSafeSaveFile::Commit() {
    if (m_bDone || !m_file.IsOpen())
        throw CFileException(FileErrorCause::invalidFile, EBADF, m_strShownName);
    try {
        m_file.Flush();
        // Taken before the rename, which changes neither the data nor the modification time,
        // so a program writing the file just after cannot pass for this save.
        m_written = FileIdentity::OfHandle(m_file.GetHandle());
        // Renamed while still open, so the lock on the temporary lasts as long as its name
        // does. The data is on the medium already: nothing the close could say changes that.
        if (::renameat(m_dirFd, m_strTempName.c_str(), m_dirFd, m_strName.c_str()) != 0)
            throw CFileException::FromErrno(errno, m_strShownName);
        m_strTempName.clear();
        m_file.Abort();
        ::fsync(m_dirFd);  // some file systems refuse this; the rename has happened either way
    } catch (...) {
        m_written.reset();
        Abort();
        throw;
    }
    Abort();  // nothing left to remove: releases the lock and the folder
}

void CSafeSaveFile::Abort() {
    // The name goes while the lock is still held, so no other save mistakes it for a leftover.
    if (!m_bDone && !m_strTempName.empty() && m_dirFd >= 0)
        ::unlinkat(m_dirFd, m_strTempName.c_str(), 0);
    m_file.Abort();
    m_strTempName.clear();
    m_targetLock.Abort();
    if (m_dirFd >= 0)
        ::close(m_dirFd);
    m_dirFd = -1;
    m_bDone = true;
}

std::optional<FileIdentity> CSafeSaveFile::SaveOpened(CSafeSaveFile& file, bool opened,
                                                     const CFileException& openError,
                                                     const std::function<void(CFile&)>& write) {
    if (!opened)
        throw openError;
    try {
        write(file.File());
        file.Commit();
    } catch (...) {
        file.Abort();  // the old file stays as it was
        throw;
    }
    return file.Written();
}

std::optional<FileIdentity> CSafeSaveFile::Save(const std::string& targetPath, const std::function<void(CFile&)>& write,
                                               unsigned newFileMode, Links links) {
    CSafeSaveFile file;
    CFileException openError;
    const bool opened = file.Open(targetPath, &openError, newFileMode, links);
    return SaveOpened(file, opened, openError, write);
}

std::optional<FileIdentity> CSafeSaveFile::SaveArchive(const std::string& targetPath,
                                                      const std::function<void(CArchive&)>& serialize,
                                                      unsigned newFileMode, Links links) {
    return Save(targetPath, [&serialize](CFile& file) {
        CArchive ar(file, CArchive::store);
        serialize(ar);
        ar.Close();
    }, newFileMode, links);
}

std::optional<FileIdentity> CSafeSaveFile::SaveBytes(const std::string& targetPath, std::string_view bytes,
                                                    unsigned newFileMode, Links links) {
    return Save(targetPath, [bytes](CFile& out) { out.Write(bytes.data(), bytes.size()); }, newFileMode, links);
}

std::optional<FileIdentity> CSafeSaveFile::SaveBytesIn(int folderFd, const std::string& name, std::string_view bytes,
                                                      unsigned newFileMode) {
    CSafeSaveFile file;
    CFileException openError;
    const bool opened = file.OpenIn(folderFd, name, &openError, newFileMode);
    return SaveOpened(file, opened, openError, [bytes](CFile& out) { out.Write(bytes.data(), bytes.size()); });
}
