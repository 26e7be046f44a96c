#pragma once

#include "document/eventsviewlink.h"
#include "model/datecode.h"
#include "platform/qt/cmdtarget.h"
#include "platform/qt/formview.h"
#include "platform/qt/imagelist.h"
#include "platform/qt/listctrl.h"

class CDayWatch;
class CEventsDoc;

// The form in the main window: today's date in a sunken frame and, below it, the report list
// of upcoming events. The rows are rebuilt only by RefreshList; each row's data points at
// the record it shows, which the document's list owns.
class CEventsView : public CFormView, public CEventsViewLink {
public:
    CEventsView();
    ~CEventsView() override;

    CEventsDoc* GetDocument() const;

    // The first call lays the form out once, from the sizes the frame gives it.
    void OnInitialUpdate() override;
    void RefreshList() override;
    EventEntry* GetSelectedEvent() override;

    void OnUpdateNeedSelection(CCmdUI* pCmdUI);
    void OnDblclkEventList(NMHDR* pNMHDR, LRESULT* pResult);
    // Past midnight or after a jump of the clock: the date line, the events' next occurrences
    // and the rows follow the new today; the positions of the first layout stay.
    void OnNewDay(DateCode today);

    const CmdTable* GetCommandTable() const override { return &commandTable; }
    static const CmdTable commandTable;

    // Declared before the list, so the list, which only refers to it, goes first.
    CImageList m_imageList;
    int m_bLayoutDone = 0;
    CListCtrl m_listEvents;
    CDayWatch* m_pDayWatch = nullptr;  // a child, from the first layout on

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    static const CmdEntry commandEntries[];
};
