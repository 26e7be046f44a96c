#include "platform/core/profileedit.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/core/path.h"
#include "platform/core/safesavefile.h"
#include "platform/core/profiletext.h"

namespace {

// The lock file is never removed: removing it would let two editors hold locks on two
// different files of the same name.
class EditLock {
public:
    EditLock(const std::string& settingsPath, std::chrono::milliseconds wait) {
        const std::string path = settingsPath + ".lock";
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (m_fd < 0)
            m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (m_fd < 0)
            return;
        const auto deadline = std::chrono::steady_clock::now() + wait;
        auto pause = std::chrono::milliseconds(1);
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) ||
                std::chrono::steady_clock::now() >= deadline) {
                ::close(m_fd);
                m_fd = -1;
                return;
            }
            std::this_thread::sleep_for(pause);
            pause = std::min(pause * 2, std::chrono::milliseconds(20));
        }
        m_bHeld = true;
    }
    ~EditLock() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    EditLock(const EditLock&) = delete;
    EditLock& operator=(const EditLock&) = delete;

    bool held() const { return m_bHeld; }

private:
    int m_fd = -1;
    bool m_bHeld = false;
};

}  // namespace

bool CProfileEdit::WriteString(std::string_view section, std::optional<std::string_view> key,
                               std::optional<std::string_view> value) {
    // A trial on an empty text tells whether the write can be stored at all.
    CProfileText trial;
    if (!trial.Write(section, key, value))
        return false;
    m_writes.push_back(Write{std::string(section),
                             key ? std::optional<std::string>(*key) : std::nullopt,
                             value ? std::optional<std::string>(*value) : std::nullopt});
    return true;
}

bool CProfileEdit::WriteInt(std::string_view section, std::string_view key, int value) {
    return WriteString(section, key, std::to_string(value));
}

bool CProfileEdit::Apply(const std::string& path, std::chrono::milliseconds lockWait) const {
    const std::string full = AfxFullPath(path);
    if (full.empty())
        return false;
    bool setsAKey = false;
    for (const Write& w : m_writes)
        setsAKey = setsAKey || (w.key && w.value);
    if (!setsAKey && ::access(full.c_str(), F_OK) != 0)
        return true;  // deleting from a file that is not there: nothing to do, nothing made

    const auto slash = full.rfind('/');
    if (slash != std::string::npos && slash > 0 && !AfxMakePrivateFolders(full.substr(0, slash)))
        return false;
    // Beside the file that is really replaced, so every name that leads to it shares one lock.
    std::string real;
    if (AfxResolveSaveTarget(full, real) != 0)
        real = full;
    const EditLock lock(real, lockWait);
    if (!lock.held())
        return false;

    std::string original;
    if (!CProfileText::ReadFile(full, original) && ::access(full.c_str(), F_OK) == 0)
        return false;  // there but unreadable: never replace what we cannot keep
    CProfileText text(original);
    for (const Write& w : m_writes) {
        text.Write(w.section, w.key ? std::optional<std::string_view>(*w.key) : std::nullopt,
                   w.value ? std::optional<std::string_view>(*w.value) : std::nullopt);
    }
    const std::string updated = text.Serialize();
    if (updated == original)
        return true;  // nothing changed; a delete never creates the file
    try {
        CSafeSaveFile::SaveBytes(full, updated);
    } catch (const CFileException&) {
        return false;
    }
    return true;
}
