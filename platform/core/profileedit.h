#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Several writes to the settings file made as one edit: the file is read once, every write
// applied in order, and the result put in place by one rename, so a kill at any moment leaves
// either the old file or the new one. Edits from every process are serialised through a lock
// file beside the settings file ("<file>.lock", beside the real file when the name is a link),
// held from the read to the rename; an edit waits a few seconds at most for another one.
class CProfileEdit {
public:
    // The same meaning as WritePrivateProfileString's arguments. False, dropping the write,
    // for text that cannot be stored (a line break, a key with "=").
    bool WriteString(std::string_view section, std::optional<std::string_view> key,
                     std::optional<std::string_view> value);
    bool WriteInt(std::string_view section, std::string_view key, int value);

    bool empty() const { return m_writes.empty(); }

    // Long enough for any other edit of a file of a few kilobytes, short enough that a hung
    // process holding the lock cannot keep the program from ending.
    static constexpr std::chrono::milliseconds kLockWait{5000};

    // False when the file cannot be read, locked within lockWait or replaced; the file is
    // then as it was.
    bool Apply(const std::string& path, std::chrono::milliseconds lockWait = kLockWait) const;

private:
    struct Write {
        std::string section;
        std::optional<std::string> key, value;
    };
    std::vector<Write> m_writes;
};
