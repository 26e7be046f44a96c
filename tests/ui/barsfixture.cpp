/*
 * Gives the bar tests a main frame backed by an application that records command ids instead of
 * acting on them. The table sends the ranges to OnCommand, while OnUpdateOptions answers from
 * plain members. SetUp installs the string loader, resources and lock-key state before MakeFrame
 * loads a frame, and TearDown deletes the frame before it removes them.
 */
#include "tests/ui/barsfixture.h"

#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "platform/core/afxstring.h"
#include "platform/qt/lockkeys.h"
#include "platform/qt/view.h"
#include "resources/resource.h"
#include "resources/resources.h"
#include "resources/strings.h"

const CmdEntry BarsApp::commandEntries[] = {
    OnCommandRange<&BarsApp::OnCommand>(ID_OPTIONS_SHOWALL, ID_OPTIONS_WARNINGDAYS),
    OnCommandRange<&BarsApp::OnCommand>(ID_FILE_NEW, ID_FILE_SAVE_AS),
    OnCommandRange<&BarsApp::OnCommand>(ID_APP_ABOUT, ID_APP_ABOUT),
    OnUpdateCommandUIRange<&BarsApp::OnUpdateOptions>(ID_OPTIONS_SHOWALL, ID_OPTIONS_WARNINGDAYS),
};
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

void BarsTest::TearDown() {
    // Cleared first, so the application never points at a deleted window. A test that made no
    // frame deletes null, which does nothing.
    app.m_pMainWnd = nullptr;
    delete frame.data();
    AfxSetLockKeyStateForTesting(std::nullopt);
    AfxSetResources(nullptr);
    AfxSetStringLoader(nullptr);
}

void BarsTest::MakeFrame() {
    // Reads the recent files, so a test must write Profile() before it calls MakeFrame.
    app.LoadStdProfileSettings(4);
    frame = new CMainFrame;
    CCreateContext context;
    context.m_newView = [] { return new CView; };
    ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME, &context));
    app.m_pMainWnd = frame;
}

void BarsTest::ShowFrame() {
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
}

QMenu* BarsTest::Popup(int nIndex) const { return frame->menuBar()->actions().at(nIndex)->menu(); }
