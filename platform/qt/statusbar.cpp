#include "platform/qt/statusbar.h"

#include <QLabel>

#include "platform/core/afxstring.h"
#include "platform/qt/cmdtarget.h"
#include "platform/qt/framewnd.h"
#include "platform/qt/qstringconv.h"

namespace {
// An indicator pane's update state: enabled shows its text, disabled leaves it empty.
class CStatusCmdUI : public CCmdUI {
public:
    CStatusCmdUI(CStatusBar* pBar, int nIndex, unsigned nID, std::string text)
        : CCmdUI(nID), m_pBar(pBar), m_nIndex(nIndex), m_strText(std::move(text)) {}

    void Enable(bool bOn) override {
        CCmdUI::Enable(bOn);
        m_pBar->SetPaneText(m_nIndex, bOn ? m_strText : std::string());
    }
    void SetText(const std::string& text) override {
        m_strText = text;
        m_pBar->SetPaneText(m_nIndex, text);
    }

private:
    CStatusBar* m_pBar;
    int m_nIndex;
    std::string m_strText;
};
}  // namespace

CStatusBar::CStatusBar() {
    setSizeGripEnabled(false);
    // Without a size grip Qt puts the last pane against the window's edge, where its sunken
    // border is lost; the same room as the bar leaves on the left.
    setContentsMargins(0, 0, kRightMargin, 0);
}

bool CStatusBar::Create(CFrameWnd* pParentWnd, std::uint32_t dwStyle, unsigned nID) {
    if (!pParentWnd)
        return false;
    m_nID = nID;
    SetBarStyle(dwStyle & ~(WS_CHILD | WS_VISIBLE));
    pParentWnd->setStatusBar(this);
    setVisible((dwStyle & WS_VISIBLE) != 0);
    return true;
}

bool CStatusBar::SetIndicators(std::span<const unsigned> ids) {
    for (Pane& pane : m_panes) {
        removeWidget(pane.label);
        delete pane.label;
    }
    m_panes.clear();

    bool ok = true;
    for (const unsigned nID : ids) {
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        Pane pane{nID, {}, label};
        if (m_panes.empty() && nID == ID_SEPARATOR) {
            addWidget(label, 1);
        } else {
            if (nID != ID_SEPARATOR && !AfxLoadString(nID, pane.text))
                ok = false;
            // Wide enough for its text, so the bar does not jump when a lock key changes.
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            label->setAlignment(Qt::AlignCenter);
            const int textWidth = label->fontMetrics().horizontalAdvance(AfxToQString(pane.text));
            label->setMinimumWidth(textWidth + 2 * label->frameWidth() + label->fontMetrics().averageCharWidth());
            addPermanentWidget(label);
        }
        m_panes.push_back(std::move(pane));
    }
    if (!m_panes.empty() && m_panes.front().nID == ID_SEPARATOR)
        SetPaneText(0, AfxLoadString(AFX_IDS_IDLEMESSAGE));
    return ok;
}

int CStatusBar::CommandToIndex(unsigned nID) const {
    for (std::size_t i = 0; i < m_panes.size(); ++i) {
        if (m_panes[i].nID == nID)
            return static_cast<int>(i);
    }
    return -1;
}

unsigned CStatusBar::GetItemID(int nIndex) const {
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[static_cast<std::size_t>(nIndex)].nID : ID_SEPARATOR;
}

void CStatusBar::SetPaneText(int nIndex, const std::string& text) {
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    QLabel* label = m_panes[static_cast<std::size_t>(nIndex)].label;
    const QString qtext = AfxToQString(text);
    if (label->text() != qtext)
        label->setText(qtext);
}

std::string CStatusBar::GetPaneText(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetCount())
        return {};
    return AfxFromQString(m_panes[static_cast<std::size_t>(nIndex)].label->text());
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, bool) {
    // Panes have no command handlers: one without an update handler is left as it is.
    for (int i = 0; i < GetCount(); ++i) {
        const Pane& pane = m_panes[static_cast<std::size_t>(i)];
        if (pane.nID == ID_SEPARATOR)
            continue;
        CStatusCmdUI ui(this, i, pane.nID, pane.text);
        ui.DoUpdate(pTarget, false);
    }
}
