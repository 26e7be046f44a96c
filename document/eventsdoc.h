#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "model/eventfile.h"
#include "model/eventlist.h"
#include "platform/core/file.h"
#include "platform/qt/document.h"

// The events document: the event list of the open event file.
class CEventsDoc : public CDocument {
public:
    CEventsDoc();
    ~CEventsDoc() override;

    bool OnNewDocument() override;
    // Empties the list and rebuilds the view's rows, so no row outlives its record and no
    // event of one file reaches the next.
    void DeleteContents() override;
    // Storing: header, marker, the list. Loading: a file of another format is reported and
    // the open fails (CUserException); otherwise the records go in and the rows are rebuilt.
    void Serialize(CArchive& ar) override;
    // Opening: the one event-file reader, with the same outcome as loading.
    void ReadDocumentFile(CFile& file) override;

    bool OnOpenDocument(const std::string& pathName) override;
    // After a save that succeeded, s_afterSave runs with the name saved under.
    bool OnSaveDocument(const std::string& pathName) override;

    // A sync in another process has written the file, which is now the version written. Until
    // the document reads the file again, a save over that very version keeps the edits made
    // here since the version the document last read or wrote, and the events the sync brought,
    // instead of asking whether to replace another program's version.
    void SyncWrote(FileIdentity written);

    // The five event commands.
    void OnAddEvent();
    void OnSetWarningDays();
    void OnShowAll();
    void OnUpdateShowAll(CCmdUI* pCmdUI);
    void OnDeleteEvent();
    void OnEditEvent();

    // File > Import... and File > Export to iCalendar...
    void OnImport();
    void OnExportICalendar();

    const CmdTable* GetCommandTable() const override { return &commandTable; }
    static const CmdTable commandTable;

    std::unique_ptr<CEventList> m_pEventList;  // never null
    // Run after each save that succeeded, by whichever document is open: the application sets it.
    // The name is the one saved under: a Save As takes it only once this returns.
    static inline std::function<void(const std::string& savedPath)> s_afterSave;

protected:
    bool ConfirmReplaceChangedFile(const std::string& target) override;

private:
    // The sync's version read and merged with the edits; false when it cannot be read.
    bool MergeSyncedFile();
    // The events are those of the file on disk, as just read or written.
    void InStepWithDisk();

    void Loaded(EventFileResult result, bool loading);
    static const CmdEntry commandEntries[];
    // The events of the version last read or written: what the edits are told from.
    std::vector<CEventList::NewEvent> m_diskEvents;
    std::optional<FileIdentity> m_syncWrote;
};
