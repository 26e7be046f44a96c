#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sync/syncstate.h"

// The sync state of one event file, kept in a file of its own in the program's state folder.
//
// The format, version 1: a first line "YORVEL-SYNC-STATE 1", a line "T <sync token>", then one
// line per record, then a last line "END <items> <left alone>" with the counts, so that a cut
// file is told from a whole one. Texts go as "<length>:<bytes>", so they may hold any byte, a
// line break included:
//
//   I <type> <date code> <uid> <message> <href> <etag>   an event paired with an object
//   L <href> <etag>                                      an object left alone
//
// Version 2 ("YORVEL-SYNC-STATE 2") adds the address books followed after those, each card
// under its book and each event under its card, and counts the books and cards at the end,
// "END <items> <left alone> <books> <cards>". It is written only when there are books, so a
// file without them stays as version 1 wrote it, and both are read:
//
//   B <url> <sync token>                                 an address book
//   C <href> <etag> <uid>                                one of its cards
//   E <type> <date code> <message> <in file: 0 or 1>     one of the card's events
//
// Numbers are decimal, fields are separated by one space and every line ends in "\n".
namespace calsync {

// The bound of what a reader takes in; a larger file is no state. A field has no bound of its
// own beyond the bytes left: any message, href or ETag that was written must read back, or
// the state would be lost at every pass.
inline constexpr std::size_t kMaxStateBytes = 64u << 20;

std::string FormatSyncState(const SyncState& state);
// None for anything but a whole, well-formed state: an unknown version, a bad field, a field
// longer than the bytes left, an href that comes twice.
std::optional<SyncState> ParseSyncState(std::string_view bytes);

// Sixteen hex digits of a hash of a full path: what tells the state and the settings of one
// event file from another's.
std::string PathHash(const std::string& fullPath);

// Where the state of the event file eventFile is kept: the program's state folder
// ($XDG_STATE_HOME/<exe name>), and in it a name made of the event file's name and a hash of
// its full path, so that two files of one name in two folders keep two states.
std::string SyncStatePath(const std::string& eventFile, const std::string& exeBaseName = "yorvel32");

// The state at path; an empty one when there is none, or when it cannot be read or is not
// whole: the pairing of the first pass then finds the objects again instead of doubling them.
SyncState LoadSyncState(const std::string& path);
// Through the safe save, mode 0600, its folders made private (0700) where missing. The cause
// of a failure is thrown as the file's CFileException.
void SaveSyncState(const std::string& path, const SyncState& state);
// Gone, as when the server is set off; true when nothing is there afterwards. Its lock file
// stays, so that whoever holds the lock still holds it.
bool RemoveSyncState(const std::string& path);

// Held for a whole pass over the state at path (on "<path>.lock", made private where missing),
// so that two passes over one event file never interleave: the second would decide from a
// state the first is about to replace. Not held when another process holds it.
class SyncStateLock {
public:
    explicit SyncStateLock(const std::string& path);
    ~SyncStateLock();
    SyncStateLock(const SyncStateLock&) = delete;
    SyncStateLock& operator=(const SyncStateLock&) = delete;
    bool Held() const { return m_held; }

private:
    int m_fd = -1;
    bool m_held = false;
};

}  // namespace calsync
