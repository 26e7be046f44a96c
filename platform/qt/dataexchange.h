#pragma once

class CWndControl;
class QWidget;

// One exchange between a dialog's or form's controls and its members: from the members to
// the controls, or back (m_bSaveAndValidate).
class CDataExchange {
public:
    CDataExchange(QWidget* pDlgWnd, bool bSaveAndValidate) : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

    bool m_bSaveAndValidate;
    QWidget* m_pDlgWnd;  // holds the controls
};

// Attaches rControl to the control nIDC on the first exchange; later exchanges leave it be.
void DDX_Control(CDataExchange* pDX, int nIDC, CWndControl& rControl);
