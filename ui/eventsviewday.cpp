#include <QWidget>

#include "document/eventsdoc.h"
#include "model/eventlist.h"
#include "platform/qt/qstringconv.h"
#include "resources/resource.h"
#include "ui/eventsview.h"

void CEventsView::OnNewDay(DateCode today) {
    // Only what is counted from today changes: the records, the file and the modified flag
    // stay as they are.
    if (CEventsDoc* doc = GetDocument())
        doc->m_pEventList->RecountFromToday(today);
    // The static keeps the width of the first layout and centres its text in it.
    if (QWidget* line = GetDlgItem(IDC_TODAY))
        line->setProperty("text", AfxToQString(FormatLongDate(today)));
    RefreshList();
}
