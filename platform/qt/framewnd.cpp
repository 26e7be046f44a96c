#include "platform/qt/framewnd.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>

#include "platform/qt/actioncmdui.h"
#include "platform/qt/afxstring.h"
#include "platform/qt/document.h"
#include "platform/core/fwids.h"
#include "platform/qt/qstringconv.h"
#include "platform/qt/view.h"
#include "platform/qt/winapp.h"

CFrameWnd::CFrameWnd() = default;

CFrameWnd::~CFrameWnd() {
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this)
        app->OnMainWindowDestroyed(this);
}

bool CFrameWnd::LoadFrame(unsigned nIDResource, CCreateContext* pContext) {
    std::string title;
    AfxExtractSubString(title, AfxLoadString(nIDResource), 0);
    setWindowTitle(AfxToQString(title));
    return OnCreate(pContext) != -1;
}

int CFrameWnd::OnCreate(CCreateContext* pContext) {
    if (!pContext || !pContext->m_newView)
        return 0;
    CView* view = nullptr;
    try {
        view = pContext->m_newView();
    } catch (...) {
        return -1;
    }
    if (!view)
        return -1;
    setCentralWidget(view);
    if (pContext->m_pCurrentDoc)
        pContext->m_pCurrentDoc->AddView(view);
    SetActiveView(view);
    return 0;
}

CView* CFrameWnd::GetActiveView() const { return m_pActiveView.data(); }

void CFrameWnd::SetActiveView(CView* pView) { m_pActiveView = pView; }

CDocument* CFrameWnd::GetActiveDocument() const {
    const CView* view = GetActiveView();
    return view ? view->GetDocument() : nullptr;
}

void CFrameWnd::ActivateFrame() {
    show();
    raise();
    activateWindow();
}

void CFrameWnd::InitialUpdateFrame(CDocument*, bool bMakeVisible) {
    if (CView* view = GetActiveView())
        view->OnInitialUpdate();
    if (bMakeVisible)
        ActivateFrame();
    if (CWinApp* app = AfxGetApp())
        app->RequestIdleUpdate();
}

void CFrameWnd::DestroyWindow() {
    if (m_bDestroying)
        return;
    m_bDestroying = true;
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this)
        app->OnMainWindowDestroyed(this);
    hide();
    deleteLater();  // we may be inside one of our own event handlers
}

bool CFrameWnd::OnCmdMsg(unsigned nID, CmdCode nCode, CCmdUI* pCmdUI) {
    if (CView* view = GetActiveView(); view && view->OnCmdMsg(nID, nCode, pCmdUI))
        return true;
    if (DispatchToTables(nID, nCode, pCmdUI))
        return true;
    CWinApp* app = AfxGetApp();
    return app && app->OnCmdMsg(nID, nCode, pCmdUI);
}

void CFrameWnd::AddCommandAction(QAction* pAction, unsigned nID) {
    if (!pAction)
        return;
    connect(pAction, &QAction::triggered, this, [this, nID] { ExecuteCommand(nID); });
    m_commandActions.emplace_back(pAction, nID);
}

void CFrameWnd::AddCommandMenu(QMenu* pMenu) {
    if (pMenu)
        connect(pMenu, &QMenu::aboutToShow, this, [this] { UpdateCommandActions(); });
}

void CFrameWnd::UpdateCommandActions() {
    try {
        for (const auto& [action, nID] : m_commandActions) {
            if (!action)
                continue;
            CActionCmdUI ui(action, nID, this);
            ui.DoUpdate(this, true);
        }
    } catch (...) {
        // An update handler that fails leaves the surface as it was.
    }
}

bool CFrameWnd::ExecuteCommand(unsigned nID) {
    bool handled = false;
    try {
        handled = DispatchCommand(nID);
    } catch (...) {
        // Handlers report their own failures; nothing may reach Qt's event loop.
    }
    if (CWinApp* app = AfxGetApp())
        app->RequestIdleUpdate();
    return handled;
}

void CFrameWnd::ShowRecentFileActions(QAction* pPlaceholder, const std::vector<std::string>& menuTexts) {
    if (!pPlaceholder)
        return;
    for (const QPointer<QAction>& extra : m_recentExtras)
        delete extra.data();
    m_recentExtras.clear();
    if (m_strRecentPlaceholder.isNull())
        m_strRecentPlaceholder = pPlaceholder->text();

    if (menuTexts.empty()) {
        pPlaceholder->setText(m_strRecentPlaceholder);
        pPlaceholder->setEnabled(false);
        return;
    }
    pPlaceholder->setText(AfxToQString(menuTexts.front()));
    pPlaceholder->setEnabled(true);

    const unsigned nLast = ID_FILE_MRU_LAST - ID_FILE_MRU_FIRST;
    for (std::size_t i = 1; i < menuTexts.size() && i <= nLast; ++i) {
        const unsigned nID = ID_FILE_MRU_FIRST + static_cast<unsigned>(i);
        auto* action = new QAction(AfxToQString(menuTexts[i]), this);
        action->setStatusTip(pPlaceholder->statusTip());
        connect(action, &QAction::triggered, this, [this, nID] { ExecuteCommand(nID); });
        m_recentExtras.emplace_back(action);
    }
    // Each menu holding the placeholder gets the entries right after it, in order.
    for (QObject* owner : pPlaceholder->associatedObjects()) {
        auto* menu = qobject_cast<QMenu*>(owner);
        if (!menu)
            continue;
        const QList<QAction*> actions = menu->actions();
        const qsizetype at = actions.indexOf(pPlaceholder);
        QAction* before = at >= 0 && at + 1 < actions.size() ? actions[at + 1] : nullptr;
        for (const QPointer<QAction>& extra : m_recentExtras)
            menu->insertAction(before, extra.data());
    }
}

bool CFrameWnd::OnClose() {
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd == this) {
        if (!app->SaveAllModified())
            return false;
        app->CloseAllDocuments();
    } else if (CDocument* doc = GetActiveDocument()) {
        if (!doc->SaveModified())
            return false;
        doc->OnCloseDocument();
    }
    DestroyWindow();
    return true;
}

void CFrameWnd::closeEvent(QCloseEvent* event) {
    bool close = false;
    try {
        close = m_bDestroying || OnClose();
    } catch (...) {
        close = false;
    }
    if (close)
        event->accept();
    else
        event->ignore();
}
