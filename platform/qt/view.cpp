/*
 * Ties a view to its document and frame: commands that its own tables do not take go on to the
 * attached document, and a dying view removes itself from that document.
 */
#include "platform/qt/view.h"

#include "platform/qt/document.h"
#include "platform/qt/framewnd.h"

CView::CView(QWidget* parent) : QWidget(parent) {}

CView::~CView() {
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

CFrameWnd* CView::GetParentFrame() const {
    // Climbs past widgets in between, so the view need not be the frame's direct child.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* frame = dynamic_cast<CFrameWnd*>(w))
            return frame;
    }
    return nullptr;
}

void CView::OnInitialUpdate() { update(); }

bool CView::OnCmdMsg(unsigned nID, CmdCode nCode, CCmdUI* pCmdUI) {
    if (DispatchToTables(nID, nCode, pCmdUI))
        return true;
    return m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pCmdUI);
}
