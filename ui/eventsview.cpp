#include "ui/eventsview.h"

#include <memory>
#include <string_view>
#include <vector>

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
    if (doc && !doc->m_pEventList->IsEmpty())
        return NothingDueText(nWarningDays, false) + (nWarningDays < 0 ? " Ctrl+D sets them." : " Insert adds one.");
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

namespace {

// The rows of one refresh, which the list shows as they are, nothing copied. With them goes
// a hold on the event list's storage: the rows' messages lie there, an edit writes its text
// elsewhere and emptying the list frees nothing a row still shows, so until the next refresh
// every row shows what it showed.
class UpcomingRowSource : public CListItemSource {
public:
    UpcomingRowSource(std::vector<UpcomingRow> rows, std::shared_ptr<const void> hold)
        : m_rows(std::move(rows)), m_hold(std::move(hold)) {}

    int GetItemCount() const override { return static_cast<int>(m_rows.size()); }
    std::string_view GetItemText(int nItem, int nSubItem) const override {
        const UpcomingRow& row = m_rows[static_cast<std::size_t>(nItem)];
        switch (nSubItem) {
        case 0: return row.weekday;
        case 1: return row.month;
        case 2: return row.dayAndYear;
        case 3: return row.years;
        case 4: return row.message;
        default: return {};
        }
    }
    int GetItemImage(int nItem) const override { return m_rows[static_cast<std::size_t>(nItem)].image; }
    LPARAM GetItemData(int nItem) const override {
        return reinterpret_cast<LPARAM>(m_rows[static_cast<std::size_t>(nItem)].entry);
    }

private:
    std::vector<UpcomingRow> m_rows;
    std::shared_ptr<const void> m_hold;
};

}  // namespace

void CEventsView::RefreshList() {
    if (!m_listEvents.IsAttached())
        return;
    CWaitCursor wait;
    const CEventsDoc* doc = GetDocument();
    const int nWarningDays = g_pEventSettings ? g_pEventSettings->m_nWarningDays : 0;
    auto rows = std::make_shared<UpcomingRowSource>(
        doc ? BuildUpcomingRows(*doc->m_pEventList, TodayDateCode(), nWarningDays,
                                g_pEventSettings && g_pEventSettings->m_bShowAll != 0)
            : std::vector<UpcomingRow>(),
        doc ? doc->m_pEventList->Share() : nullptr);
    const bool empty = rows->GetItemCount() == 0;
    m_listEvents.SetItemSource(std::move(rows));
    m_listEvents.SetEmptyText(empty ? EmptyListHint(doc, nWarningDays) : std::string());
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
