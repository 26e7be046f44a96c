#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QMainWindow>
#include <QPointer>

#include "platform/qt/cmdtarget.h"

class CDocument;
class CSingleDocTemplate;
class CView;
class QAction;
class QMenu;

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

    // The caption is the first field of the string nIDResource; then OnCreate. False (and
    // nothing usable left) when OnCreate fails.
    virtual bool LoadFrame(unsigned nIDResource, CCreateContext* pContext);

    CView* GetActiveView() const;
    void SetActiveView(CView* pView);
    CDocument* GetActiveDocument() const;

    // Shown, raised and activated.
    virtual void ActivateFrame();
    // The view's initial update, then shown when bMakeVisible.
    virtual void InitialUpdateFrame(CDocument* pDoc, bool bMakeVisible);
    // Hidden now, deleted when control is back in the event loop; no longer the main window.
    void DestroyWindow();
    bool IsDestroying() const { return m_bDestroying; }

    bool OnCmdMsg(unsigned nID, CmdCode nCode, CCmdUI* pCmdUI = nullptr) override;

    // The command surface: an action carries one command id. Triggering it dispatches the
    // command (dropped while disabled); the update pass sets its state.
    void AddCommandAction(QAction* pAction, unsigned nID);
    // Runs the update pass each time the menu is about to show.
    void AddCommandMenu(QMenu* pMenu);
    // One update pass over every action of the command surface.
    virtual void UpdateCommandActions();
    // A command from the user, with no exception let out to Qt. True when a handler ran.
    bool ExecuteCommand(unsigned nID);

    // The recent-file list in the menus that hold the placeholder: the placeholder becomes
    // entry 1 and further entries follow it with the next recent-file ids; with no entries
    // it shows its own text again, disabled.
    void ShowRecentFileActions(QAction* pPlaceholder, const std::vector<std::string>& menuTexts);

protected:
    // Makes the view from the context. 0 on success, -1 when the frame cannot be created.
    virtual int OnCreate(CCreateContext* pContext);
    // Asked when the window is closed: false keeps it open.
    virtual bool OnClose();
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<CView> m_pActiveView;
    std::vector<std::pair<QPointer<QAction>, unsigned>> m_commandActions;
    std::vector<QPointer<QAction>> m_recentExtras;
    QString m_strRecentPlaceholder;
    bool m_bDestroying = false;
};
