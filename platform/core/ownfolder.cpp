#include "platform/core/ownfolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <filesystem>
#include <vector>

#include "platform/core/file.h"
#include "platform/core/safesavefile.h"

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
    try {
        CSafeSaveFile::SaveBytesIn(m_fd, name, bytes);
    } catch (const CFileException&) {
        return false;
    }
    return true;
}

bool COwnFolder::Remove(const std::string& name) const {
    return IsPlainName(name) && ::unlinkat(m_fd, name.c_str(), 0) == 0;
}
