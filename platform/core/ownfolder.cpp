#include "platform/core/ownfolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <filesystem>
#include <random>
#include <vector>

#include "platform/core/file.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// fd when it is a folder of the effective user's, else -1 (fd closed).
int KeepIfOwn(int fd) {
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid())) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The folder name in parent, made when missing, never through a link; closes parent.
int OpenPart(int parent, const std::string& name, bool create) {
    int fd = ::openat(parent, name.c_str(), kFolderFlags | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT && create) {
        if (::mkdirat(parent, name.c_str(), 0777) == 0 || errno == EEXIST)
            fd = ::openat(parent, name.c_str(), kFolderFlags | O_NOFOLLOW);
    }
    ::close(parent);
    return KeepIfOwn(fd);
}

std::string TemporaryName(const std::string& name) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    std::string out = "." + name.substr(0, 200) + ".yorvel-reg-";
    for (int i = 0; i < 6; ++i)
        out += kLetters[random() % (sizeof kLetters - 1)];
    return out;
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::deque<std::string> PartsOf(const std::string& path) {
    std::deque<std::string> parts;
    for (const fs::path& part : fs::path(path).relative_path()) {
        if (!part.empty() && part != ".")
            parts.push_back(part.string());
    }
    return parts;
}

// The folder at an absolute path, resolved as the kernel would, except that a link is followed
// only when it belongs to the effective user or to root: a link another user placed (in that
// user's home, say) never takes root into a folder of root's. When a part is missing, the
// folder above it, with missing set to the parts from there on. -1 on failure.
int OpenBase(const std::string& base, std::vector<std::string>& missing) {
    if (!fs::path(base).is_absolute())
        return -1;
    std::deque<std::string> todo = PartsOf(base);
    int fd = ::open("/", kFolderFlags);
    for (int hops = 0; fd >= 0 && !todo.empty();) {
        const std::string part = todo.front();
        todo.pop_front();
        const int next = ::openat(fd, part.c_str(), kFolderFlags | O_NOFOLLOW);
        if (next >= 0) {
            ::close(fd);
            fd = next;
            continue;
        }
        if (errno == ENOENT) {
            missing.assign({part});
            missing.insert(missing.end(), todo.begin(), todo.end());
            return fd;
        }
        struct stat st {};
        std::vector<char> target(PATH_MAX + 1);
        const ssize_t n = ::fstatat(fd, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode) &&
                                  (st.st_uid == ::geteuid() || st.st_uid == 0) && ++hops <= 40
                              ? ::readlinkat(fd, part.c_str(), target.data(), PATH_MAX)
                              : -1;
        if (n <= 0) {
            ::close(fd);
            return -1;
        }
        const std::string link(target.data(), static_cast<std::size_t>(n));
        const std::deque<std::string> linked = PartsOf(link);
        todo.insert(todo.begin(), linked.begin(), linked.end());
        if (link[0] == '/') {
            ::close(fd);
            fd = ::open("/", kFolderFlags);
        }
    }
    return fd;
}

// One name in the folder itself: a slash would reach through folders the check never saw.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

std::optional<COwnFolder> COwnFolder::Open(const std::string& base, const std::string& relative, bool create) {
    std::vector<std::string> parts;
    int fd = OpenBase(base, parts);
    if (!parts.empty() && !create) {
        ::close(fd);
        return std::nullopt;
    }
    fd = KeepIfOwn(fd);
    for (const fs::path& part : fs::path(relative).lexically_normal()) {
        if (!part.empty() && part != ".")
            parts.push_back(part.string());
    }
    for (const std::string& part : parts) {
        if (fd >= 0 && part == "..") {
            ::close(fd);
            fd = -1;
        }
        if (fd < 0)
            return std::nullopt;
        fd = OpenPart(fd, part, create);
    }
    if (fd < 0)
        return std::nullopt;
    return COwnFolder(fd);
}

COwnFolder::COwnFolder(COwnFolder&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }

COwnFolder& COwnFolder::operator=(COwnFolder&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

COwnFolder::~COwnFolder() {
    if (m_fd >= 0)
        ::close(m_fd);
}

std::optional<std::string> COwnFolder::Read(const std::string& name, std::size_t maxBytes) const {
    std::string data;
    if (!IsPlainName(name) || !AfxReadRegularFileAt(m_fd, name, data, maxBytes))
        return std::nullopt;
    return data;
}

bool COwnFolder::Has(const std::string& name) const {
    struct stat st {};
    return IsPlainName(name) && (::fstatat(m_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT);
}

bool COwnFolder::Write(const std::string& name, const std::string& bytes) const {
    if (!IsPlainName(name))
        return false;
    struct stat st {};
    if (::fstatat(m_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
            return false;
    } else if (errno != ENOENT) {
        return false;
    }
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temp = TemporaryName(name);
        fd = ::openat(m_fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    // renameat replaces the name itself: a link there goes, its target stays as it was.
    ok = ok && ::renameat(m_fd, temp.c_str(), m_fd, name.c_str()) == 0;
    if (!ok) {
        ::unlinkat(m_fd, temp.c_str(), 0);
        return false;
    }
    ::fsync(m_fd);  // some file systems refuse this; the rename has happened either way
    return true;
}

bool COwnFolder::Remove(const std::string& name) const {
    return IsPlainName(name) && ::unlinkat(m_fd, name.c_str(), 0) == 0;
}
