#include "document/eventsdoc.h"

#include "document/eventsettings.h"
#include "document/eventsviewlink.h"
#include "document/fielddialog.h"
#include "model/datecode.h"
#include "model/eventlist.h"
#include "platform/core/fwids.h"
#include "platform/qt/framewnd.h"
#include "platform/qt/messagebox.h"
#include "platform/qt/winapp.h"
#include "resources/resource.h"

// The five commands of the Options menu. Only the three event commands mark the document
// modified; the two settings belong to the application.

namespace {
constexpr const char* kDeleteQuestion = "About to delete selected event!";
constexpr const char* kPastAlarmNotKept = "The alarm's day has passed, so it is not kept.";

// The event into the list, which turns away an alarm whose day has passed. Then no row
// appears and no message box says why, so the status bar does.
void AddEventTellingWhyNot(CEventList& list, std::int32_t type, DateCode dateCode, const std::string& message) {
    const std::size_t before = list.GetCount();
    list.AddEvent(type, dateCode, message);
    if (list.GetCount() != before)
        return;
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd)
        app->m_pMainWnd->SetMessageText(kPastAlarmNotKept);
}

// The date fields in the order the user tabs through them.
void AddDateFields(CFieldDialog& dialog, std::int32_t& year, std::int32_t& month, std::int32_t& day) {
    dialog.AddIntField(IDC_MONTH, &month);
    dialog.AddIntField(IDC_YEAR, &year);
    dialog.AddIntField(IDC_DAY, &day);
}
}  // namespace

void CEventsDoc::OnAddEvent() {
    std::int32_t type = Birthday;
    std::string message;
    std::int32_t year = 0, month = 0, day = 0;
    SplitDateCode(TodayDateCode(), year, month, day);

    CFieldDialog dialog(IDD_EVENT_ENTRY);
    dialog.m_strCaption = "Add New Event";
    AddDateFields(dialog, year, month, day);
    dialog.AddTextField(IDC_MESSAGE, &message);
    dialog.AddComboField(IDC_EVENT_TYPE, &type);
    if (dialog.DoModal() != IDOK)
        return;

    // A past alarm is turned away by the list; the user still made a change.
    AddEventTellingWhyNot(*m_pEventList, type, MakeDateCode(year, month, day), message);
    RefreshEventsView();
    SetModifiedFlag(true);
}

void CEventsDoc::OnEditEvent() {
    EventEntry* record = SelectedEvent();
    const CEventList::POSITION pos = m_pEventList->Find(record);
    if (!pos)
        return;

    std::int32_t year = 0, month = 0, day = 0;
    SplitDateCode(record->m_nDateCode, year, month, day);

    CFieldDialog dialog(IDD_EVENT_ENTRY);
    dialog.m_strCaption = "Edit Event";
    AddDateFields(dialog, year, month, day);
    std::string message(record->m_strMessage);
    std::int32_t type = record->m_nType;
    dialog.AddTextField(IDC_MESSAGE, &message);
    dialog.AddComboField(IDC_EVENT_TYPE, &type);
    if (dialog.DoModal() != IDOK)
        return;

    m_pEventList->RemoveAt(pos);
    AddEventTellingWhyNot(*m_pEventList, type, MakeDateCode(year, month, day), message);
    RefreshEventsView();
    SetModifiedFlag(true);
}

void CEventsDoc::OnDeleteEvent() {
    const EventEntry* selected = SelectedEvent();
    const CEventList::POSITION pos = m_pEventList->Find(selected);
    if (!pos)
        return;
    if (AfxMessageBox(kDeleteQuestion, MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
        return;
    m_pEventList->RemoveAt(pos);
    RefreshEventsView();
    SetModifiedFlag(true);
}

void CEventsDoc::OnSetWarningDays() {
    if (!g_pEventSettings)
        return;
    std::int32_t days = g_pEventSettings->m_nWarningDays;
    CFieldDialog dialog(IDD_WARNING_DAYS);
    dialog.AddIntField(IDC_WARNING_DAYS, &days);
    if (dialog.DoModal() != IDOK)
        return;
    g_pEventSettings->m_nWarningDays = days;
    RefreshEventsView();
}

void CEventsDoc::OnShowAll() {
    if (!g_pEventSettings)
        return;
    g_pEventSettings->m_bShowAll = g_pEventSettings->m_bShowAll == 0 ? 1 : 0;
    RefreshEventsView();
}

void CEventsDoc::OnUpdateShowAll(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(g_pEventSettings ? g_pEventSettings->m_bShowAll : 0);
}
