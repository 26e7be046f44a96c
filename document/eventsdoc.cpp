#include "document/eventsdoc.h"

#include "document/eventsettings.h"
#include "document/eventsviewlink.h"
#include "model/eventfile.h"
#include "model/eventlist.h"
#include "platform/core/archive.h"
#include "platform/core/fileerror.h"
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

void CEventsDoc::DeleteContents() {
    m_pEventList->RemoveAll();
    RefreshEventsView();
}

void CEventsDoc::Serialize(CArchive& ar) {
    Loaded(SerializeEventFile(ar, *m_pEventList), ar.IsLoading());
}

void CEventsDoc::ReadDocumentFile(CFile& file) { Loaded(ReadEventFile(file, *m_pEventList), true); }

void CEventsDoc::Loaded(EventFileResult result, bool loading) {
    if (result == EventFileResult::formatNotSupported) {
        if (!IsReloadingFromDisk())
            AfxMessageBox(kFormatNotSupported, MB_OK | MB_ICONEXCLAMATION);
        throw CUserException();  // the open fails; the user has been told why
    }
    if (loading)
        RefreshEventsView();
}
