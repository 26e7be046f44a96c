#pragma once

#include <memory>

#include "model/eventfile.h"
#include "platform/qt/document.h"

class CEventList;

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

private:
    void Loaded(EventFileResult result, bool loading);
    static const CmdEntry commandEntries[];
};
