/*
 * Builds a small application with a docked toolbar, a status bar and menus for the tests that
 * derive from BarsTest. SetUp installs the strings, resources and a fixed lock key state,
 * MakeFrame then creates the frame, and ShowFrame may follow it. Commands reach BarsApp through
 * its table, whose update handler reads bSelected and nShowAll, so a test can change these to
 * drive the state of the menu items. TearDown undoes the setup after deleting the frame.
 */
#include "tests/platform/qt/barsfixture.h"

#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "platform/core/afxstring.h"
#include "platform/qt/lockkeys.h"
#include "platform/qt/view.h"
#include "resources/resource.h"
#include "resources/resources.h"
#include "resources/strings.h"

namespace {
constexpr unsigned kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
}

// A result of -1 reports failure, as in the base class, which must succeed before the bars are
// created as children of this frame.
int BarsFrame::OnCreate(CCreateContext* pContext) {
    if (CFrameWnd::OnCreate(pContext) == -1)
        return -1;
    if (!m_wndToolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_TOOLBAR) ||
        !m_wndToolBar.LoadToolBar(IDR_MAINFRAME))
        return -1;
    if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR) ||
        !m_wndStatusBar.SetIndicators(kIndicators))
        return -1;
    // The new flags are added to the current style, so the alignment given at creation is kept.
    m_wndToolBar.SetBarStyle(m_wndToolBar.GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
    m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
    // Both the toolbar and the frame have to allow docking before the bar is docked.
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_wndToolBar);
    return 0;
}

// Ranges cover all ids between their two ends, so these entries depend on the numeric order of the
// ids in resource.h.
const CmdEntry BarsApp::commandEntries[] = {
    OnCommandRange<&BarsApp::OnCommand>(ID_OPTIONS_SHOWALL, ID_OPTIONS_WARNINGDAYS),
    OnCommandRange<&BarsApp::OnCommand>(ID_FILE_NEW, ID_FILE_SAVE_AS),
    OnCommandRange<&BarsApp::OnCommand>(ID_APP_ABOUT, ID_APP_ABOUT),
    OnUpdateCommandUIRange<&BarsApp::OnUpdateOptions>(ID_OPTIONS_SHOWALL, ID_OPTIONS_WARNINGDAYS),
};
// Linked to the CWinApp table as its base.
const CmdTable BarsApp::commandTable{&CWinApp::commandTable, commandEntries};

void BarsApp::OnUpdateOptions(CCmdUI* pCmdUI) {
    switch (pCmdUI->m_nID) {
    case ID_OPTIONS_EDIT:
    case ID_OPTIONS_DELETE:
        pCmdUI->Enable(bSelected);
        break;
    case ID_OPTIONS_SHOWALL:
        pCmdUI->SetCheck(nShowAll);
        break;
    default:
        break;
    }
}

void BarsTest::SetUp() {
    AfxSetStringLoader(&LoadResourceString);
    AfxSetResources(&ProgramResources());
    AfxSetLockKeyStateForTesting(LockKeyState{});
    app.InitNames();
}

// The app's pointer is cleared first so it never refers to a deleted frame, and the resources are
// withdrawn only once the frame is gone.
void BarsTest::TearDown() {
    app.m_pMainWnd = nullptr;
    delete frame.data();
    AfxSetLockKeyStateForTesting(std::nullopt);
    AfxSetResources(nullptr);
    AfxSetStringLoader(nullptr);
}

void BarsTest::MakeFrame() {
    app.LoadStdProfileSettings(4);
    frame = new BarsFrame;
    CCreateContext context;
    context.m_newView = [] { return new CView; };
    // A failed assertion leaves only this function, so the caller runs on; frame is already set by
    // then and TearDown still deletes it.
    ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME, &context));
    app.m_pMainWnd = frame;
    frame->resize(500, 400);
}

void BarsTest::ShowFrame() {
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
}

// nIndex counts menu bar actions from 0 and must be in range; an action without a submenu gives
// null.
QMenu* BarsTest::Popup(int nIndex) const { return frame->menuBar()->actions().at(nIndex)->menu(); }
