#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/file.h"
#include "platform/qt/cmdtarget.h"

class CArchive;
class CFileWatch;
class CSingleDocTemplate;
class CView;

// The framework's document: a title, a path name and a modified flag, carried through New,
// Open, Save, Save As and Close with the save prompt and the failure messages. Derived
// classes supply Serialize (the bytes) and DeleteContents (emptying their data).
class CDocument : public CCmdTarget {
public:
    CDocument();
    ~CDocument() override;
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    const std::string& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(const std::string& title);
    const std::string& GetPathName() const { return m_strPathName; }
    // The full path; the title becomes its file name and, with bAddToMRU, the path goes to
    // the top of the recent-file list.
    virtual void SetPathName(const std::string& pathName, bool bAddToMRU = true);

    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool bModified = true) { m_bModified = bModified; }

    CSingleDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    const std::vector<CView*>& GetViews() const { return m_viewList; }
    void AddView(CView* pView);
    void RemoveView(CView* pView);

    // The save prompt ("Save changes to %1?", Yes/No/Cancel): true when the caller may go on.
    virtual bool SaveModified();

    virtual bool OnNewDocument();
    // Reads the file; false after the failure was reported. A failure while reading leaves
    // the modified flag set, which tells the template to reset the document.
    virtual bool OnOpenDocument(const std::string& pathName);
    // Writes through a temporary renamed over the target; false after the failure was reported.
    virtual bool OnSaveDocument(const std::string& pathName);
    // Empties the document, destroys its frame and then the document itself.
    virtual void OnCloseDocument();
    virtual void DeleteContents();
    virtual void Serialize(CArchive& ar);
    // The opened file into the document, through Serialize (whose format says what an empty
    // file holds).
    virtual void ReadDocumentFile(CFile& file);

    // Save to pathName, or (none) ask for a name first. With bReplace the document takes the
    // new name. False when cancelled or failed.
    virtual bool DoSave(const std::optional<std::string>& pathName, bool bReplace = true);
    // Save to the document's own file, or Save As when it has none, is gone or is read-only.
    bool DoFileSave();

    void OnFileSave();
    void OnFileSaveAs();

    // True when the document's file is there and is no longer the version we last read or
    // wrote: another program has written it or put a new file in its place.
    bool IsChangedOnDisk() const;
    // What a change on disk leads to, run when the file's watch has settled: an unmodified
    // document reads the new version again (later, while a modal window is open); a modified
    // one keeps its events, and its next save asks first. A version that cannot be read
    // leaves the events shown, and nothing is said: nobody asked for this read.
    void CheckFileOnDisk();

    const CmdTable* GetCommandTable() const override { return &commandTable; }
    static const CmdTable commandTable;

protected:
    // Before a save over the document's own file that another program has changed: "Yes" or
    // "No" from the user. True when the save may go on.
    virtual bool ConfirmReplaceChangedFile(const std::string& target);
    // True while a change on disk is being read in; such a read reports nothing.
    bool IsReloadingFromDisk() const { return m_bReloading; }
    // Tells the user about an exception from opening (bSaving false) or saving pathName.
    virtual void ReportSaveLoadException(const std::string& pathName, std::exception_ptr error,
                                         const char* defaultText);

private:
    friend class CSingleDocTemplate;
    static const CmdEntry commandEntries[];

    // The version of a file this document last read or wrote, and that file's full path.
    struct DiskStamp {
        std::string m_strPath;
        FileIdentity m_identity;
    };
    // The identity of the document's file when it is there and is not the version we know.
    std::optional<FileIdentity> OtherVersionOnDisk() const;
    // Reads the file again through OnOpenDocument, putting the events shown back when that fails.
    bool ReloadFromDisk();
    // The watch follows the path name.
    void WatchPathName();

    std::string m_strTitle;
    std::string m_strPathName;
    bool m_bModified = false;
    std::optional<DiskStamp> m_diskStamp;
    std::unique_ptr<CFileWatch> m_pFileWatch;  // made with the first path name
    std::optional<FileIdentity> m_failedReload;  // a version that could not be read
    bool m_bRetryReload = false;  // that version is tried once more
    bool m_bReloading = false;
    CSingleDocTemplate* m_pDocTemplate = nullptr;
    std::vector<CView*> m_viewList;
};
