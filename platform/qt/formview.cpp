/*
 * Builds a view's child controls from a dialog template and moves data to and from them through
 * the DoDataExchange override.
 */
#include "platform/qt/formview.h"

#include "platform/core/resdata.h"
#include "platform/qt/dataexchange.h"
#include "platform/qt/dlgtemplate.h"

CFormView::CFormView(unsigned nIDTemplate, QWidget* parent) : CView(parent) {
    // With an unknown template id the view has no controls and m_templateSize stays an invalid
    // QSize, so sizeHint states no preference.
    if (const DialogTemplate* tmpl = AfxFindDialogTemplate(nIDTemplate)) {
        const CDlgTemplate layout(*tmpl);
        layout.CreateControls(this);
        layout.ApplyInitStrings(this);
        m_templateSize = layout.GetSize();
        resize(m_templateSize);
    }
}

CFormView::~CFormView() = default;

QWidget* CFormView::GetDlgItem(int nID) const { return AfxFindDlgItem(this, nID); }

bool CFormView::UpdateData(bool bSaveAndValidate) {
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return true;
}

void CFormView::OnInitialUpdate() {
    UpdateData(false);
    CView::OnInitialUpdate();
}

void CFormView::DoDataExchange(CDataExchange*) {}
