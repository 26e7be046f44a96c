#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "platform/core/fileerror.h"

struct CFileStatus {
    std::time_t m_mtime = 0;
    std::uint64_t m_size = 0;
    unsigned m_mode = 0;        // st_mode
    bool m_bReadOnly = false;   // the user cannot write it
    std::string m_szFullName;
};

// One version of a file as the file system keeps it. Another program that writes the file in
// place changes its size or modification time; one that renames a new file over it changes the
// inode. Equal identities mean nobody has touched the file in between.
struct FileIdentity {
    std::uint64_t m_dev = 0;
    std::uint64_t m_ino = 0;
    std::uint64_t m_size = 0;
    std::int64_t m_mtimeSec = 0;
    std::int64_t m_mtimeNsec = 0;

    bool operator==(const FileIdentity&) const = default;
    // The file a name leads to (links followed); none when nothing is there.
    static std::optional<FileIdentity> Of(const std::string& path);
    // The file an open descriptor holds.
    static std::optional<FileIdentity> OfHandle(int fd);
};

// A file on a POSIX descriptor. Sharing is mapped onto flock(): read shared takes a shared
// lock, write exclusive an exclusive one; a lock held elsewhere is the sharing violation.
class CFile {
public:
    enum OpenFlags : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyNone = 0x0040,
        modeCreate = 0x1000,   // create, or cut an existing file to length 0
    };

    CFile() = default;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    ~CFile();  // closes without reporting

    // False with *error filled (when given) if the file cannot be opened or locked.
    bool Open(const std::string& path, unsigned flags, CFileException* error = nullptr);
    // The same for name in the folder dirFd; errors name shownName.
    bool OpenAt(int dirFd, const std::string& name, const std::string& shownName, unsigned flags,
                CFileException* error = nullptr, bool followLinks = true);

    // Up to n bytes; 0 at the end. Throws CFileException on a read error.
    std::size_t Read(void* buffer, std::size_t n);
    // All n bytes or CFileException (ENOSPC is the disk-full cause).
    void Write(const void* buffer, std::size_t n);
    // Data to the medium (fsync). Throws CFileException.
    void Flush();
    // Throws CFileException when the close reports an error.
    void Close();
    // Closes, ignoring every error.
    void Abort();

    std::uint64_t GetLength() const;
    bool IsOpen() const { return m_fd >= 0; }
    int GetHandle() const { return m_fd; }
    const std::string& GetFilePath() const { return m_strFileName; }

    // Fills status for an existing entry; false when the name cannot be made a full path or
    // nothing is there.
    static bool GetStatus(const std::string& path, CFileStatus& status);

    // Test seam: called before every write with the bytes written so far by this process's
    // CFile objects and the size of the write; a non-zero result is taken as that errno.
    using WriteFault = std::function<int(std::uint64_t written, std::size_t size)>;
    static void SetWriteFaultForTesting(WriteFault fault);

private:
    bool OpenWith(const std::function<int(int oflags)>& open, const std::string& full, unsigned flags,
                  CFileException* error);

    friend class CSafeSaveFile;  // adopts the descriptor of its temporary
    int m_fd = -1;
    std::string m_strFileName;
};

// The whole of a regular file of at most maxBytes, into data. False for anything else: a FIFO or
// device (opened without blocking, so one put in place of a file never hangs the caller), a
// folder, a file that cannot be read or one larger than maxBytes.
bool AfxReadRegularFile(const std::string& path, std::string& data, std::size_t maxBytes);
// The same for name in the folder dirFd, where a link under that name is not followed.
bool AfxReadRegularFileAt(int dirFd, const std::string& name, std::string& data, std::size_t maxBytes);

// The same with the reason when it fails: the file's error (not found, access denied, a
// folder, ...), or "too large" for one larger than maxBytes.
bool AfxReadRegularFile(const std::string& path, std::string& data, std::size_t maxBytes,
                        CFileException& error);

// flock(2), tried again when a signal interrupts it.
int AfxFlock(int fd, int op);
