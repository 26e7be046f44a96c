#include "platform/core/filepreread.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/path.h"

namespace {
// Anything larger is left to the reader: it would only hold memory twice.
constexpr std::uint64_t kMaxPreRead = 64ull << 20;
}  // namespace

CFilePreRead::CFilePreRead(std::function<std::string()> nameOf)
    : m_worker([this, nameOf = std::move(nameOf)] { Read(nameOf); }) {}

CFilePreRead::~CFilePreRead() { Wait(); }

void CFilePreRead::Wait() {
    if (m_worker.joinable())
        m_worker.join();
}

void CFilePreRead::Read(const std::function<std::string()>& nameOf) {
    std::string name;
    try {
        name = nameOf();
    } catch (...) {
        return;
    }
    if (name.empty())
        return;
    const std::string path = AfxFullPath(name);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return;
    // The reader's own shared lock: never the bytes of a writer that holds the file.
    struct stat st {};
    if (AfxFlock(fd, LOCK_SH | LOCK_NB) == 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::uint64_t>(st.st_size) <= kMaxPreRead) {
        std::optional<FileIdentity> identity = FileIdentity::OfHandle(fd);
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        bool ok = identity.has_value();
        while (ok && got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            ok = n > 0;
            if (ok)
                got += static_cast<std::size_t>(n);
        }
        // Grown meanwhile: the size no longer matches, and the identity check below refuses it.
        if (ok) {
            m_strPath = path;
            m_identity = identity;
            m_bytes = std::move(bytes);
        }
    }
    ::close(fd);
}

std::optional<std::vector<std::uint8_t>> CFilePreRead::Take(const std::string& fullPath, const FileIdentity& opened) {
    Wait();
    if (!m_identity || fullPath != m_strPath || opened != *m_identity)
        return std::nullopt;
    m_identity.reset();
    return std::move(m_bytes);
}
