#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/file.h"

// A file read ahead on a thread of its own, for a reader that still opens the file itself at
// its usual moment, with the same errors as ever, and takes the bytes only when what it
// opened is the very version that was read. A file that is gone, locked by a writer or
// unreadable for the worker is simply not read ahead.
class CFilePreRead {
public:
    // nameOf runs on the worker and names the file (empty: none); a relative name counts
    // from the current folder.
    explicit CFilePreRead(std::function<std::string()> nameOf);
    ~CFilePreRead();
    CFilePreRead(const CFilePreRead&) = delete;
    CFilePreRead& operator=(const CFilePreRead&) = delete;

    // Once the read is done: its bytes when fullPath is the file read and opened (the
    // identity of the reader's own handle) is the version read; at most once.
    std::optional<std::vector<std::uint8_t>> Take(const std::string& fullPath, const FileIdentity& opened);
    // Waits for the worker.
    void Wait();

private:
    void Read(const std::function<std::string()>& nameOf);

    std::string m_strPath;
    std::optional<FileIdentity> m_identity;
    std::vector<std::uint8_t> m_bytes;
    // Last: the worker starts in the constructor and writes the members above.
    std::thread m_worker;
};
