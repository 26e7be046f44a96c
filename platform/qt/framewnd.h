#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QMainWindow>
#include <QPointer>

#include "platform/core/resdata.h"
#include "platform/qt/lockkeys.h"
#include "platform/qt/cmdtarget.h"

class CControlBar;
class CDocument;
class CSingleDocTemplate;
class CView;
class QAction;
class QMenu;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QRect;

// What a frame needs to make its view: handed over by the document template.
struct CCreateContext {
    std::function<CView*()> m_newView;
    CDocument* m_pCurrentDoc = nullptr;
    CSingleDocTemplate* m_pNewDocTemplate = nullptr;
};

// A top-level window holding one view. Commands go to the active view (and from there to
// its document), then to the frame, then to the application. Closing it asks the save
// prompt first; Cancel keeps it open.
class CFrameWnd : public QMainWindow, public CCmdTarget {
public:
    CFrameWnd();
    ~CFrameWnd() override;

    // From the resources under nIDResource: the caption (first field of its string), the
    // menu bar, the accelerators as window-wide shortcuts, the icon; then OnCreate. False (and
    // nothing usable left) when OnCreate fails.
    virtual bool LoadFrame(unsigned nIDResource, CCreateContext* pContext);

    CView* GetActiveView() const;
    void SetActiveView(CView* pView);
    CDocument* GetActiveDocument() const;

    // Shown, raised and activated.
    virtual void ActivateFrame();
    // Local files dropped on the window are taken at once and opened after the drop has
    // returned, in turn, into the one document. No drop is taken while a modal window is open.
    void DragAcceptFiles(bool bAccept = true);
    // The view's initial update, then shown when bMakeVisible.
    virtual void InitialUpdateFrame(CDocument* pDoc, bool bMakeVisible);
    // Hidden now, deleted when control is back in the event loop; no longer the main window.
    void DestroyWindow();
    bool IsDestroying() const { return m_bDestroying; }

    bool OnCmdMsg(unsigned nID, CmdCode nCode, CCmdUI* pCmdUI = nullptr) override;

    // The command surface: an action carries one command id. Triggering it dispatches the
    // command (dropped while disabled); the update pass sets its state.
    void AddCommandAction(QAction* pAction, unsigned nID);
    // The frame's one action for a command, shared by menu, toolbar and accelerators; made
    // on first use with the prompt as status tip and the tip as tooltip.
    QAction* CommandAction(unsigned nID);
    QAction* FindCommandAction(unsigned nID) const;
    // Runs the update pass each time the menu is about to show; the message pane says the
    // idle message again when it closes.
    void AddCommandMenu(QMenu* pMenu);
    // One update pass over every action of the command surface and every bar.
    virtual void UpdateCommandActions();
    // The update handler of one command only, at once.
    void UpdateCommandAction(unsigned nID);
    // A command from the user, with no exception let out to Qt; dropped while a modal window
    // is open. True when a handler ran.
    bool ExecuteCommand(unsigned nID);

    // The recent-file list in the menus that hold the placeholder: the placeholder becomes
    // entry 1 and further entries follow it with the next recent-file ids; with no entries
    // it shows its own text again, disabled. Entry actions are made once, never deleted, and
    // touched only when the texts change, so an open menu keeps its current item.
    void ShowRecentFileActions(QAction* pPlaceholder, const std::vector<std::string>& menuTexts);

    // The bars, found by their window id.
    CControlBar* GetControlBar(unsigned nID) const;
    void ShowControlBar(CControlBar* pBar, bool bShow, bool bDelay = false);
    // Edges (CBRS_ALIGN_*) where this frame takes docked bars.
    void EnableDocking(std::uint32_t dwDockStyle);
    // Docks a toolbar at the edge nDockBarID (a CBRS_ALIGN_* bit), or with 0 at the edge its
    // own style names. The rectangle is not used: bars dock in order.
    void DockControlBar(CControlBar* pBar, std::uint32_t nDockBarID = 0, const QRect* lpRect = nullptr);
    // Lays the bars and the view out now, so the view has its final size before the window is
    // first shown.
    void RecalcLayout();

    // The status bar's message pane.
    void SetMessageText(const std::string& text);
    void SetMessageText(unsigned nID);

    // The View commands: toggle the bar with the command's id; check the item while it shows.
    bool OnBarCheck(unsigned nID);
    void OnUpdateControlBarMenu(CCmdUI* pCmdUI);
    // The lock-key panes of the status bar.
    void OnUpdateKeyIndicator(CCmdUI* pCmdUI);

    const CmdTable* GetCommandTable() const override { return &commandTable; }
    static const CmdTable commandTable;

protected:
    // Makes the view from the context. 0 on success, -1 when the frame cannot be created.
    virtual int OnCreate(CCreateContext* pContext);
    // Asked when the window is closed: false keeps it open.
    virtual bool OnClose();
    void closeEvent(QCloseEvent* event) override;
    // Status tips of menu items and buttons go to the message pane.
    bool event(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // The dropped files, in the order the drop listed them, each through the application's
    // OpenDocumentFile (with its save prompt); one that fails or is cancelled does not stop
    // the others.
    virtual void OnDropFiles(const std::vector<std::string>& files);

private:
    static const CmdEntry commandEntries[];

    void LoadMenuBar(unsigned nIDResource);
    void AddMenuItems(QMenu* pMenu, std::span<const MenuItem> items);
    void LoadAccelTable(unsigned nIDResource);
    // The drop's local files when this frame takes it now; empty when it is refused.
    std::vector<std::string> AcceptableDrop(const QDropEvent* event) const;
    void OpenDroppedFiles();

    QPointer<CView> m_pActiveView;
    std::vector<std::pair<QPointer<QAction>, unsigned>> m_commandActions;
    std::map<unsigned, QPointer<QAction>> m_actionById;
    // Recent-file entries 2 and on, made once, hidden while unused.
    std::vector<QPointer<QAction>> m_recentExtras;
    std::vector<std::string> m_recentTexts;  // as last shown
    bool m_bRecentShown = false;
    QString m_strRecentPlaceholder;
    std::uint32_t m_dwDockStyle = 0;
    bool m_bDestroying = false;
    std::vector<std::string> m_droppedFiles;  // taken, waiting for the event loop
    // The lock keys as read for the current update pass; empty outside one.
    std::optional<std::optional<LockKeyState>> m_lockKeys;
};
