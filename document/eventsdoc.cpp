/*
 * Ties the event list to its file. Opening and saving snapshot the list as the version on disk;
 * when a sync has since rewritten that file, saving first merges the edits made since the snapshot
 * into the sync's version. Both reading paths and the storing path end in one check of the result.
 */
#include "document/eventsdoc.h"

#include "document/editmerge.h"
#include "document/eventsettings.h"
#include "document/eventsviewlink.h"
#include "interchange/merge.h"
#include "model/eventfile.h"
#include "model/eventlist.h"
#include "platform/core/archive.h"
#include "platform/core/fileerror.h"
#include "platform/core/path.h"
#include "platform/qt/messagebox.h"
#include "resources/resource.h"

const CmdEntry CEventsDoc::commandEntries[] = {
    OnCommand<&CEventsDoc::OnAddEvent>(ID_OPTIONS_ADD),
    OnCommand<&CEventsDoc::OnSetWarningDays>(ID_OPTIONS_WARNINGDAYS),
    OnCommand<&CEventsDoc::OnShowAll>(ID_OPTIONS_SHOWALL),
    OnUpdateCommandUI<&CEventsDoc::OnUpdateShowAll>(ID_OPTIONS_SHOWALL),
    OnCommand<&CEventsDoc::OnDeleteEvent>(ID_OPTIONS_DELETE),
    OnCommand<&CEventsDoc::OnEditEvent>(ID_OPTIONS_EDIT),
    OnCommand<&CEventsDoc::OnImport>(ID_FILE_IMPORT),
    OnCommand<&CEventsDoc::OnExportICalendar>(ID_FILE_EXPORT_ICALENDAR),
};
const CmdTable CEventsDoc::commandTable{&CDocument::commandTable, commandEntries};

CEventsDoc::CEventsDoc() : m_pEventList(std::make_unique<CEventList>()) {}

// The list and its records go before the base part of the document.
CEventsDoc::~CEventsDoc() { m_pEventList.reset(); }

bool CEventsDoc::OnNewDocument() { return CDocument::OnNewDocument(); }

bool CEventsDoc::OnOpenDocument(const std::string& pathName) {
    const bool ok = CDocument::OnOpenDocument(pathName);
    if (ok)
        InStepWithDisk();
    return ok;
}

bool CEventsDoc::OnSaveDocument(const std::string& pathName) {
    if (!CDocument::OnSaveDocument(pathName))
        return false;
    // Done before the hook runs, so a SyncWrote call made from within it would not be cleared.
    InStepWithDisk();
    if (s_afterSave)
        s_afterSave(pathName);
    return true;
}

// Forgetting the sync's identity sends a later conflict to the base class, until SyncWrote is
// called again.
void CEventsDoc::InStepWithDisk() {
    m_diskEvents = EventRecordsOf<CEventList::NewEvent>(*m_pEventList);
    m_syncWrote.reset();
}

void CEventsDoc::SyncWrote(FileIdentity written) { m_syncWrote = written; }

bool CEventsDoc::ConfirmReplaceChangedFile(const std::string& target) {
    // The identity is compared with the file as it is now, so a write by yet another program after
    // the sync falls through to the base class, as does a failed merge or a save under another
    // name.
    if (m_syncWrote && AfxComparePath(target, GetPathName()) && FileIdentity::Of(target) == m_syncWrote &&
        MergeSyncedFile())
        return true;
    return CDocument::ConfirmReplaceChangedFile(target);
}

bool CEventsDoc::MergeSyncedFile() {
    // Read into a separate list, so a failure leaves the document's own events untouched.
    CEventList disk;
    try {
        CFile file;
        if (!file.Open(GetPathName(), CFile::modeRead | CFile::shareDenyWrite))
            return false;
        if (ReadEventFile(file, disk) != EventFileResult::ok)
            return false;
    } catch (...) {
        return false;
    }
    // With snapshot A, B, document A, C and disk A, B, D, merged is A, D, C. The snapshot then
    // becomes A, B, D, so repeating the merge gives the same events. It must be computed before
    // RemoveAll empties the list it draws on.
    const std::vector<CEventList::NewEvent> merged = MergeEdits(disk, m_diskEvents, *m_pEventList);
    std::vector<CEventList::EventView> views;
    views.reserve(merged.size());
    for (const CEventList::NewEvent& e : merged) views.push_back({e.type, e.dateCode, e.message});
    m_pEventList->RemoveAll();
    m_pEventList->AddEvents(views);
    RefreshEventsView();
    // Should this save fail, the next one merges the edits again onto the same version.
    m_diskEvents = EventRecordsOf<CEventList::NewEvent>(disk);
    return true;
}

void CEventsDoc::DeleteContents() {
    m_pEventList->RemoveAll();
    RefreshEventsView();
}

void CEventsDoc::Serialize(CArchive& ar) {
    Loaded(SerializeEventFile(ar, *m_pEventList), ar.IsLoading());
}

void CEventsDoc::ReadDocumentFile(CFile& file) { Loaded(ReadEventFile(file, *m_pEventList), true); }

// An unsupported format throws whether or not the message is shown; a reload from disk only skips
// the box. Storing leaves the rows alone, since it changes no events.
void CEventsDoc::Loaded(EventFileResult result, bool loading) {
    if (result == EventFileResult::formatNotSupported) {
        if (!IsReloadingFromDisk())
            AfxMessageBox(kFormatNotSupported, MB_OK | MB_ICONEXCLAMATION);
        throw CUserException();  // the open fails; the user has been told why
    }
    if (loading)
        RefreshEventsView();
}
