#include "platform/qt/framewnd.h"

#include <algorithm>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>

#include "platform/core/fwids.h"
#include "platform/qt/accelkey.h"
#include "platform/qt/actioncmdui.h"
#include "platform/core/afxstring.h"
#include "platform/qt/controlbar.h"
#include "platform/qt/document.h"
#include "platform/qt/fixedwindows.h"
#include "platform/qt/imageload.h"
#include "platform/qt/qstringconv.h"
#include "platform/qt/view.h"
#include "platform/qt/winapp.h"

const CmdEntry CFrameWnd::commandEntries[] = {
    OnCommandRange<&CFrameWnd::OnBarCheck>(ID_VIEW_TOOLBAR, ID_VIEW_TOOLBAR),
    OnUpdateCommandUIRange<&CFrameWnd::OnUpdateControlBarMenu>(ID_VIEW_TOOLBAR, ID_VIEW_TOOLBAR),
    OnCommandRange<&CFrameWnd::OnBarCheck>(ID_VIEW_STATUS_BAR, ID_VIEW_STATUS_BAR),
    OnUpdateCommandUIRange<&CFrameWnd::OnUpdateControlBarMenu>(ID_VIEW_STATUS_BAR, ID_VIEW_STATUS_BAR),
    OnUpdateCommandUIRange<&CFrameWnd::OnUpdateKeyIndicator>(ID_INDICATOR_CAPS, ID_INDICATOR_SCRL),
};
const CmdTable CFrameWnd::commandTable{&CCmdTarget::commandTable, commandEntries};

CFrameWnd::CFrameWnd() { AfxKeepFixedWindowsUnmaximized(); }

CFrameWnd::~CFrameWnd() {
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this)
        app->OnMainWindowDestroyed(this);
}

bool CFrameWnd::LoadFrame(unsigned nIDResource, CCreateContext* pContext) {
    std::string title;
    AfxExtractSubString(title, AfxLoadString(nIDResource), 0);
    setWindowTitle(AfxToQString(title));
    LoadMenuBar(nIDResource);
    LoadAccelTable(nIDResource);
    if (const ImageResource* icon = AfxFindImage(nIDResource, ImageResource::icon))
        setWindowIcon(AfxLoadIcon(*icon));
    return OnCreate(pContext) != -1;
}

void CFrameWnd::LoadMenuBar(unsigned nIDResource) {
    const MenuResource* menu = AfxFindMenu(nIDResource);
    if (!menu)
        return;
    QMenuBar* bar = menuBar();
    for (const MenuItem& item : menu->items) {
        if (item.flags & MF_POPUP) {
            QMenu* popup = bar->addMenu(AfxToQString(item.text));
            AddCommandMenu(popup);
            AddMenuItems(popup, item.popup);
        } else if (!(item.flags & MF_SEPARATOR)) {
            QAction* action = CommandAction(item.id);
            action->setText(AfxToQString(item.text));
            bar->addAction(action);
        }
    }
}

void CFrameWnd::AddMenuItems(QMenu* pMenu, std::span<const MenuItem> items) {
    QActionGroup* radioGroup = nullptr;  // of the radio items just before
    for (const MenuItem& item : items) {
        if (!(item.flags & MF_RADIOCHECK))
            radioGroup = nullptr;
        if (item.flags & MF_SEPARATOR) {
            pMenu->addSeparator();
        } else if (item.flags & MF_POPUP) {
            QMenu* popup = pMenu->addMenu(AfxToQString(item.text));
            AddCommandMenu(popup);
            AddMenuItems(popup, item.popup);
        } else {
            // A text with "\t" keeps its own key name at the right; Qt adds none of its own then.
            QAction* action = CommandAction(item.id);
            action->setText(AfxToQString(item.text));
            action->setEnabled(!(item.flags & MF_GRAYED));
            if (item.flags & MF_RADIOCHECK) {
                // An exclusive group is what makes the menu draw a radio mark.
                if (!radioGroup)
                    radioGroup = new QActionGroup(pMenu);
                action->setCheckable(true);
                radioGroup->addAction(action);
            }
            pMenu->addAction(action);
        }
    }
}

void CFrameWnd::LoadAccelTable(unsigned nIDResource) {
    const AccelTable* table = AfxFindAccelTable(nIDResource);
    if (!table)
        return;
    // Added to the frame in stored order, so they work whatever bar or menu is hidden.
    for (const AccelEntry& entry : table->entries) {
        const QKeySequence key = AfxAccelKeySequence(entry);
        if (key.isEmpty())
            continue;
        QAction* action = CommandAction(entry.cmd);
        QList<QKeySequence> keys = action->shortcuts();
        keys.append(key);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        if (!actions().contains(action))
            addAction(action);
    }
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

void CFrameWnd::DragAcceptFiles(bool bAccept) { setAcceptDrops(bAccept); }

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

QAction* CFrameWnd::CommandAction(unsigned nID) {
    if (QAction* action = FindCommandAction(nID))
        return action;
    auto* action = new QAction(this);
    std::string prompt, tip;
    const std::string text = AfxLoadString(nID);
    AfxExtractSubString(prompt, text, 0);
    AfxExtractSubString(tip, text, 1);
    action->setStatusTip(AfxToQString(prompt));
    action->setToolTip(AfxToQString(tip));
    action->setIconVisibleInMenu(false);  // the toolbar's pictures stay out of the menus
    AddCommandAction(action, nID);
    m_actionById[nID] = action;
    return action;
}

QAction* CFrameWnd::FindCommandAction(unsigned nID) const {
    const auto it = m_actionById.find(nID);
    return it != m_actionById.end() ? it->second.data() : nullptr;
}

void CFrameWnd::AddCommandMenu(QMenu* pMenu) {
    if (!pMenu)
        return;
    connect(pMenu, &QMenu::aboutToShow, this, [this] { UpdateCommandActions(); });
    connect(pMenu, &QMenu::aboutToHide, this, [this] { SetMessageText(AFX_IDS_IDLEMESSAGE); });
}

void CFrameWnd::UpdateCommandActions() {
    try {
        for (const auto& [action, nID] : m_commandActions) {
            if (!action)
                continue;
            CActionCmdUI ui(action, nID, this);
            ui.DoUpdate(this, true);
        }
        m_lockKeys.reset();
        for (QObject* child : children()) {
            if (auto* bar = dynamic_cast<CControlBar*>(child))
                bar->OnUpdateCmdUI(this, true);
        }
    } catch (...) {
        // An update handler that fails leaves the surface as it was.
    }
    m_lockKeys.reset();
}

void CFrameWnd::UpdateCommandAction(unsigned nID) {
    try {
        if (QAction* action = FindCommandAction(nID)) {
            CActionCmdUI ui(action, nID, this);
            ui.DoUpdate(this, true);
        }
    } catch (...) {
    }
}

bool CFrameWnd::ExecuteCommand(unsigned nID) {
    bool handled = false;
    // While a dialog or a message box is open the window is disabled and takes no command,
    // whichever way one still reaches it: a menu shown outside the window (a desktop's global
    // menu), or input queued before the modal window came up.
    if (!AfxIsModal()) {
        try {
            handled = DispatchCommand(nID);
        } catch (...) {
            // Handlers report their own failures; nothing may reach Qt's event loop.
        }
    }
    // Also after a dropped command: a checkable button has already toggled its own state.
    if (CWinApp* app = AfxGetApp())
        app->RequestIdleUpdate();
    return handled;
}

void CFrameWnd::ShowRecentFileActions(QAction* pPlaceholder, const std::vector<std::string>& menuTexts) {
    if (!pPlaceholder)
        return;
    // Every update pass comes here; the menu is only touched when the texts change, so an
    // open menu keeps its current item and no action goes while its own signal runs.
    if (m_bRecentShown && menuTexts == m_recentTexts)
        return;
    m_bRecentShown = true;
    m_recentTexts = menuTexts;
    if (m_strRecentPlaceholder.isNull())
        m_strRecentPlaceholder = pPlaceholder->text();

    const std::size_t nMax = ID_FILE_MRU_LAST - ID_FILE_MRU_FIRST + 1;
    const std::size_t nShown = std::min(menuTexts.size(), nMax);
    // Entries 2 and on are made once, each right after the one before it in every menu that
    // holds the placeholder.
    while (m_recentExtras.size() + 1 < nShown) {
        QAction* previous = m_recentExtras.empty() ? pPlaceholder : m_recentExtras.back().data();
        const unsigned nID = ID_FILE_MRU_FIRST + static_cast<unsigned>(m_recentExtras.size() + 1);
        QAction* entry = CommandAction(nID);
        for (QObject* owner : pPlaceholder->associatedObjects()) {
            auto* menu = qobject_cast<QMenu*>(owner);
            if (!menu)
                continue;
            const QList<QAction*> actions = menu->actions();
            const qsizetype at = previous ? actions.indexOf(previous) : -1;
            menu->insertAction(at >= 0 && at + 1 < actions.size() ? actions[at + 1] : nullptr, entry);
        }
        m_recentExtras.emplace_back(entry);
    }

    if (menuTexts.empty()) {
        pPlaceholder->setText(m_strRecentPlaceholder);
        pPlaceholder->setEnabled(false);
    } else {
        pPlaceholder->setText(AfxToQString(menuTexts.front()));
        pPlaceholder->setEnabled(true);
    }
    for (std::size_t i = 0; i < m_recentExtras.size(); ++i) {
        QAction* entry = m_recentExtras[i].data();
        if (!entry)
            continue;
        const bool used = i + 1 < nShown;
        if (used)
            entry->setText(AfxToQString(menuTexts[i + 1]));
        entry->setVisible(used);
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
    // Work that holds the window (an import read off its thread) still needs the document; a
    // close from the window manager waits, as it does for a modal dialog.
    if (!m_bDestroying && AfxIsModal()) {
        event->ignore();
        return;
    }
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
