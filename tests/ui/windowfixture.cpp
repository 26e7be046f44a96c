/*
 * Starts the application in a fixed order for each test, up to a visible window with an empty
 * document, and clears up afterwards. The helpers reach the document, list and actions through the
 * frame, so they need a start that succeeded.
 */
#include "tests/ui/windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QToolButton>

#include "platform/core/settingskeys.h"
#include "platform/qt/doctemplate.h"
#include "platform/qt/listctrlmodel.h"
#include "resources/resource.h"
#include "tests/support/eventfiles.h"

void WindowTest::SetUp() {
    // Comes before the window exists, because the view reads today's date while it is first laid
    // out.
    SetTodayForTesting(kToday);
    app.InitNames();
    app.LoadStdProfileSettings(settings::kRecentFileCount);
    app.AddDocTemplate(CSingleDocTemplate::For<CEventsDoc, CMainFrame, CEventsView>(IDR_MAINFRAME));
    app.LoadEventSettings();
    app.OnFileNew();
    frame = dynamic_cast<CMainFrame*>(app.m_pMainWnd);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(View(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
}

void WindowTest::TearDown() {
    // TearDown also runs after a failed SetUp, when the frame may be null.
    if (frame && Doc())
        Doc()->SetModifiedFlag(false);
    SetTodayForTesting(std::nullopt);
}

std::string WindowTest::WriteEvents(const std::string& name, CEventList& list) const {
    const std::string path = dir.file(name);
    WriteEventFile(path, list);
    return path;
}

CEventsDoc* WindowTest::Doc() const { return dynamic_cast<CEventsDoc*>(frame->GetActiveDocument()); }

CListCtrlModel* WindowTest::Model() const { return dynamic_cast<CListCtrlModel*>(List()->model()); }

void WindowTest::ClickRow(int nRow) {
    // Pending row changes are applied first, or the rectangle could belong to an outdated list.
    View()->m_listEvents.FlushChanges();
    const QRect rect = List()->visualRect(Model()->index(nRow, 0));
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, rect.center());
}

bool WindowTest::ActionEnabled(unsigned nID) const {
    frame->UpdateCommandActions();
    const QAction* action = frame->FindCommandAction(nID);
    return action && action->isEnabled();
}

// Unlike ActionEnabled, this runs no update pass and reads the button as it stands; a command
// without a button counts as disabled.
bool WindowTest::ButtonEnabled(unsigned nID) const {
    const int index = frame->m_wndToolBar.CommandToIndex(nID);
    const QToolButton* button = index >= 0 ? frame->m_wndToolBar.GetButton(index) : nullptr;
    return button && button->isEnabled();
}
