/*
 * Binds control members to a window's direct child widgets by id.
 */
#include "platform/qt/dataexchange.h"

#include "platform/qt/dlgtemplate.h"
#include "platform/qt/wndcontrol.h"

void DDX_Control(CDataExchange* pDX, int nIDC, CWndControl& rControl) {
    if (rControl.IsAttached())
        return;
    // No match leaves rControl unattached, so a later exchange retries.
    if (QWidget* w = AfxFindDlgItem(pDX->m_pDlgWnd, nIDC))
        rControl.SubclassWidget(w);
}
