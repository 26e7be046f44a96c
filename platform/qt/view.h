#pragma once

#include <QWidget>

#include "platform/qt/cmdtarget.h"

class CDocument;
class CFrameWnd;

// A view: the widget in the frame's client area that shows one document. Commands reach the
// view first and then its document.
class CView : public QWidget, public CCmdTarget {
public:
    explicit CView(QWidget* parent = nullptr);
    ~CView() override;

    CDocument* GetDocument() const { return m_pDocument; }
    CFrameWnd* GetParentFrame() const;

    // Each time a document is created or opened into the view.
    virtual void OnInitialUpdate();

    bool OnCmdMsg(unsigned nID, CmdCode nCode, CCmdUI* pCmdUI = nullptr) override;

private:
    friend class CDocument;  // attaches and detaches itself
    CDocument* m_pDocument = nullptr;
};
