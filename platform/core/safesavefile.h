#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/file.h"
#include "platform/core/fileerror.h"

class CArchive;

// Writing a file so that a failure never damages what was there. The data goes to a temporary
// beside the real target (".<name>.yorvel-save-XXXXXX"), locked while it is written; Commit()
// flushes it, gives it the target's permissions and renames it over the target. When no
// temporary can be made there, the save is refused with the cause and the target is left as it
// is: the file is never written in place. Opening also removes the temporaries that earlier
// saves of the same target left behind when they were killed (those nobody holds locked).
class CSafeSaveFile {
public:
    // A link at the target's name: written through to where it points (as a document save
    // keeps the user's link), or replaced by the new file, its target left alone (for files
    // the program owns, which must never write somewhere else).
    enum class Links { follow, replace };

    CSafeSaveFile() = default;
    ~CSafeSaveFile();  // abandons unless committed

    // A new target gets newFileMode less the umask; an existing one keeps its own mode.
    bool Open(const std::string& targetPath, CFileException* error = nullptr, unsigned newFileMode = 0666,
              Links links = Links::follow);
    // The same for name in the folder folderFd, as Links::replace: no link is followed there,
    // so the file stays in that folder whatever is placed under its name.
    bool OpenIn(int folderFd, const std::string& name, CFileException* error = nullptr, unsigned newFileMode = 0666);
    CFile& File() { return m_file; }
    void Commit();   // throws CFileException; on failure the old target is untouched
    void Abort();    // removes the temporary
    // After a Commit: the file now under the target's name, exactly as written here.
    const std::optional<FileIdentity>& Written() const { return m_written; }
    bool UsesTemporary() const { return !m_strTempName.empty(); }
    // The real target's folder and the name every temporary for it begins with.
    static std::string TemporaryPrefix(const std::string& realTarget);

    // The one road for saving a whole file: opened, filled by write, committed; abandoned when
    // anything throws, which then goes on to the caller (a refused open as its CFileException).
    // Returns the file now under the name, exactly as written.
    static std::optional<FileIdentity> Save(const std::string& targetPath, const std::function<void(CFile&)>& write,
                                            unsigned newFileMode = 0666, Links links = Links::follow);
    // The same for what serialize stores through an archive over the file (a document, an
    // event list), the archive closed after it.
    static std::optional<FileIdentity> SaveArchive(const std::string& targetPath,
                                                   const std::function<void(CArchive&)>& serialize,
                                                   unsigned newFileMode = 0666, Links links = Links::follow);
    // The same for bytes already in hand.
    static std::optional<FileIdentity> SaveBytes(const std::string& targetPath, std::string_view bytes,
                                                 unsigned newFileMode = 0666, Links links = Links::follow);
    static std::optional<FileIdentity> SaveBytesIn(int folderFd, const std::string& name, std::string_view bytes,
                                                   unsigned newFileMode = 0666);

private:
    static std::string TemporaryStart(const std::string& name);
    static std::optional<FileIdentity> SaveOpened(CSafeSaveFile& file, bool opened, const CFileException& openError,
                                                  const std::function<void(CFile&)>& write);
    void Reset();
    bool OpenInFolder(CFileException* error, unsigned newFileMode, Links links);
    int CreateTemporary();

    CFile m_file;
    CFile m_targetLock;  // holds the exclusive lock on an existing target while we write
    int m_dirFd = -1;              // the real target's folder, held open while we write
    std::string m_strName;         // the real target's name in it, symbolic links resolved
    std::string m_strShownName;    // the full path as asked for; named in every error
    std::string m_strTempName;     // the temporary's name in the folder
    std::optional<FileIdentity> m_written;
    bool m_bDone = false;
};
