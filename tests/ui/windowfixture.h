#pragma once

#include <string>

#include <QPointer>
#include <QTreeView>

#include <gtest/gtest.h>

#include "app/window/eventsapp.h"
#include "document/eventsdoc.h"
#include "model/datecode.h"
#include "model/eventlist.h"
#include "tests/support/testenv.h"
#include "ui/eventsview.h"
#include "ui/mainframe.h"

class CListCtrlModel;
class QAction;

// The program's window as the start-up makes it: the real application object, the template
// with the events document, the main frame and the events view, and File New run once. Today
// is fixed, so the date line and the listed rows are known.
class WindowTest : public ::testing::Test {
protected:
    static constexpr DateCode kToday = 20260105;  // a Monday

    void SetUp() override;
    void TearDown() override;

    // The list written to a file in the temporary folder; its full path.
    std::string WriteEvents(const std::string& name, CEventList& list) const;
    CEventsDoc* Doc() const;
    CEventsView* View() const { return static_cast<CEventsView*>(frame->GetActiveView()); }
    QTreeView* List() const { return View()->m_listEvents.GetView(); }
    CListCtrlModel* Model() const;
    // A click on the row, as the user makes it.
    void ClickRow(int nRow);
    // The state the user sees: the menu item's action after an update pass, and the button.
    bool ActionEnabled(unsigned nID) const;
    bool ButtonEnabled(unsigned nID) const;

    ScopedUserHome home;
    ScopedTempDir dir;
    CEventsApp app;
    QPointer<CMainFrame> frame;
};
