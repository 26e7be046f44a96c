#pragma once

#include <QSize>

#include "platform/qt/view.h"

class CDataExchange;

// A view whose controls come from a child dialog template. They stand at absolute positions,
// with no layout, so they stay wherever the program's own first layout puts them; until the
// frame lays the view out it has the template's size.
class CFormView : public CView {
public:
    explicit CFormView(unsigned nIDTemplate, QWidget* parent = nullptr);
    ~CFormView() override;

    QWidget* GetDlgItem(int nID) const;

    // Runs DoDataExchange. False when the exchange failed (this framework's never do).
    bool UpdateData(bool bSaveAndValidate = true);
    // The exchange to the controls (the first one attaches the control objects), then a repaint.
    void OnInitialUpdate() override;

    QSize sizeHint() const override { return m_templateSize; }

protected:
    virtual void DoDataExchange(CDataExchange* pDX);

private:
    QSize m_templateSize;
};
