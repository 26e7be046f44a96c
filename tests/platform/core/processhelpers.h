#pragma once

// Helpers of the file tests that need other processes: a child that holds a lock, the
// entries of a folder, and a safe save in one call.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <dirent.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/safesavefile.h"
#include "tests/support/processes.h"

inline int CauseCode(FileErrorCause cause) { return 10 + static_cast<int>(cause); }

inline std::vector<std::string> FolderEntries(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A child holding a flock on a file until the parent lets it go.
class LockHolder {
public:
    LockHolder(const std::string& path, int op) {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            const int fd = ::open(path.c_str(), O_RDONLY);
            const char ok = (fd >= 0 && ::flock(fd, op) == 0) ? 1 : 0;
            (void)!::write(ready[1], &ok, 1);
            char c;
            (void)!::read(release[0], &c, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        char ok = 0;
        m_locked = ::read(ready[0], &ok, 1) == 1 && ok == 1;
        ::close(ready[0]);
    }
    ~LockHolder() { Release(); }
    void Release() {
        if (m_release >= 0) {
            ::close(m_release);
            m_release = -1;
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    bool locked() const { return m_locked; }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_locked = false;
};

// Writes text through a safe save and commits; the exception, if any, is returned.
inline std::optional<CFileException> SafeSave(const std::string& path, const std::string& text,
                                       std::size_t chunk = 64) {
    CSafeSaveFile out;
    CFileException error;
    if (!out.Open(path, &error))
        return error;
    try {
        for (std::size_t i = 0; i < text.size(); i += chunk)
            out.File().Write(text.data() + i, std::min(chunk, text.size() - i));
        out.Commit();
    } catch (const CFileException& e) {
        out.Abort();
        return e;
    }
    return std::nullopt;
}

