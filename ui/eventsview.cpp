#include "ui/eventsview.h"

#include <QWidget>

#include "document/eventsdoc.h"
#include "document/eventsettings.h"
#include "model/datecode.h"
#include "model/eventlist.h"
#include "model/upcoming.h"
#include "platform/qt/dataexchange.h"
#include "platform/qt/framewnd.h"
#include "platform/qt/qstringconv.h"
#include "platform/qt/waitcursor.h"
#include "platform/qt/winapp.h"
#include "resources/resource.h"
#include "ui/daywatch.h"

namespace {
struct Column {
    const char* title;
    int format;
    int width;  // pixels
};
// Wider together than the list, which then scrolls sideways.
constexpr Column kColumns[] = {
    {"Day", LVCFMT_LEFT, 90},
    {"Month", LVCFMT_LEFT, 75},
    {"Day, Year", LVCFMT_RIGHT, 65},
    {"Years", LVCFMT_RIGHT, 45},
    {"Event", LVCFMT_LEFT, 300},
};
constexpr int kImageWidth = 16;

// What an empty list says instead of rows: how to begin, or why nothing is listed.
std::string EmptyListHint(const CEventsDoc* doc, int nWarningDays) {
    if (doc && !doc->m_pEventList->IsEmpty()) {
        if (nWarningDays == 1)
            return "No events today or tomorrow. Insert adds one.";
        if (nWarningDays == 0)
            return "No events today. Insert adds one.";
        if (nWarningDays < 0)
            return "No events: the warning days are " + std::to_string(nWarningDays) + ". Ctrl+D sets them.";
        return "No events in the next " + std::to_string(nWarningDays) + " days. Insert adds one.";
    }
    if (!doc || doc->GetPathName().empty())
        return "No events yet. Insert adds one; File > Open opens an event file.";
    return "No events in this file. Insert adds one.";
}
}  // namespace

const CmdEntry CEventsView::commandEntries[] = {
    OnUpdateCommandUI<&CEventsView::OnUpdateNeedSelection>(ID_OPTIONS_DELETE),
    OnUpdateCommandUI<&CEventsView::OnUpdateNeedSelection>(ID_OPTIONS_EDIT),
    OnNotify<&CEventsView::OnDblclkEventList>(NM_DBLCLK, IDC_EVENT_LIST),
};
const CmdTable CEventsView::commandTable{&CView::commandTable, commandEntries};

CEventsView::CEventsView() : CFormView(IDD_EVENTS_FORM) {
    g_pEventsView = this;
    m_listEvents.SetOwner(this);
    // Edit and Delete follow the selection at once: Qt drops the shortcut of a disabled
    // action, so a stale state would eat the key pressed right after a click.
    m_listEvents.SetSelectionChangedHandler([this] {
        if (CFrameWnd* frame = GetParentFrame()) {
            frame->UpdateCommandAction(ID_OPTIONS_EDIT);
            frame->UpdateCommandAction(ID_OPTIONS_DELETE);
        }
        if (CWinApp* app = AfxGetApp())
            app->RequestIdleUpdate();
    });
}

CEventsView::~CEventsView() {
    if (g_pEventsView == this)
        g_pEventsView = nullptr;
}

CEventsDoc* CEventsView::GetDocument() const { return dynamic_cast<CEventsDoc*>(CView::GetDocument()); }

void CEventsView::DoDataExchange(CDataExchange* pDX) { DDX_Control(pDX, IDC_EVENT_LIST, m_listEvents); }

void CEventsView::OnInitialUpdate() {
    CFormView::OnInitialUpdate();
    if (m_bLayoutDone)
        return;
    m_bLayoutDone = 1;

    // Without the pictures the rows simply have none.
    m_imageList.Create(IDB_EVENT_TYPES, kImageWidth, 0, RGB(255, 255, 255));
    // The bars in place first, so the view has its final size.
    if (CFrameWnd* frame = GetParentFrame())
        frame->RecalcLayout();

    const int W = width();
    const int H = height();
    QWidget* today = GetDlgItem(IDC_TODAY);
    QWidget* todayFrame = GetDlgItem(IDC_TODAY_FRAME);
    QWidget* list = m_listEvents.GetWidget();
    if (!today || !todayFrame || !list)
        return;
    const int w = today->width();
    const int h = today->height();
    const int x = (W - w) / 2;
    today->setGeometry(x, 20, w, h);
    const DateCode shown = TodayDateCode();
    today->setProperty("text", AfxToQString(FormatLongDate(shown)));
    m_pDayWatch = new CDayWatch(this, shown, [this](DateCode newDay) { OnNewDay(newDay); });
    todayFrame->setGeometry(x - 10, 10, w + 20, h + 20);
    list->setGeometry(10, h + 40, W - 20, H - h - 50);

    for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i)
        m_listEvents.InsertColumn(i, kColumns[i].title, kColumns[i].format, kColumns[i].width);
    m_listEvents.SetImageList(&m_imageList, LVSIL_SMALL);

    // A file read before this point (one named on the command line) is listed now.
    RefreshList();
}

void CEventsView::RefreshList() {
    if (!m_listEvents.IsAttached())
        return;
    CWaitCursor wait;
    const CEventsDoc* doc = GetDocument();
    const int nWarningDays = g_pEventSettings ? g_pEventSettings->m_nWarningDays : 0;
    const std::vector<UpcomingRow> rows =
        doc ? BuildUpcomingRows(*doc->m_pEventList, TodayDateCode(), nWarningDays,
                                g_pEventSettings && g_pEventSettings->m_bShowAll != 0)
            : std::vector<UpcomingRow>();
    m_listEvents.DeleteAllItems();
    // The rows refer to the records' texts and the calendar's names, and keep the list's
    // storage alive: an edit writes its text elsewhere and emptying the list frees nothing
    // that a row still shows, so until the next refresh every row shows what it showed.
    if (!rows.empty())
        m_listEvents.HoldTexts(doc->m_pEventList->Share());
    int n = 0;
    for (const UpcomingRow& row : rows) {
        n = m_listEvents.InsertItem(n, CSharedText{row.weekday}, row.image, reinterpret_cast<LPARAM>(row.entry));
        m_listEvents.SetItemText(n, 1, CSharedText{row.month});
        m_listEvents.SetItemText(n, 2, row.dayAndYear);
        if (!row.years.empty())
            m_listEvents.SetItemText(n, 3, row.years);
        m_listEvents.SetItemText(n, 4, CSharedText{row.message});
        ++n;
    }
    m_listEvents.SetEmptyText(rows.empty() ? EmptyListHint(doc, nWarningDays) : std::string());
}

EventEntry* CEventsView::GetSelectedEvent() {
    const int row = m_listEvents.GetFirstSelectedItem();
    return row < 0 ? nullptr : reinterpret_cast<EventEntry*>(m_listEvents.GetItemData(row));
}

void CEventsView::OnUpdateNeedSelection(CCmdUI* pCmdUI) { pCmdUI->Enable(m_listEvents.GetSelectedCount() != 0); }

void CEventsView::OnDblclkEventList(NMHDR*, LRESULT* pResult) {
    if (CEventsDoc* doc = GetDocument())
        doc->OnEditEvent();
    if (pResult)
        *pResult = 0;
}
