#pragma once

#include <string>

#include <QDialog>
#include <QPointer>

#include "platform/qt/cmdtarget.h"

class CDataExchange;
class CDlgTemplate;
class QWidget;

// A modal dialog on a dialog template. The object lives as long as its caller wants; its
// window exists only while DoModal runs, so an owner that goes away in the meantime takes
// the window with it and never the object. The buttons send their control ids as commands:
// IDOK (also Enter, through the default button) reaches OnOK, IDCANCEL (also Esc and the
// close box) OnCancel.
class CDialog : public CCmdTarget {
public:
    // No parent: the main window (or the modal window on top) owns the dialog.
    explicit CDialog(unsigned nIDTemplate, QWidget* pParentWnd = nullptr);
    ~CDialog() override;
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // IDOK or IDCANCEL, or whatever EndDialog was given; -1 when the template cannot be
    // found, 0 when the owner took the window away.
    virtual int DoModal();
    void EndDialog(int nResult);

    // The window while DoModal runs, null otherwise.
    QDialog* GetWindow() const { return m_pWindow.data(); }
    QWidget* GetDlgItem(int nID) const;

    void SetWindowText(const std::string& text);
    std::string GetWindowText() const;

    // Signed: a leading minus for negative values. Unsigned: nValue as an unsigned number.
    void SetDlgItemInt(int nID, int nValue, bool bSigned = true);
    // Leading blanks skipped, then (when signed) a minus, then digits up to the first other
    // character. Text without a number, or one outside the 32-bit range, gives 0 and false in
    // *pTranslated.
    int GetDlgItemInt(int nID, bool* pTranslated = nullptr, bool bSigned = true) const;
    void SetDlgItemText(int nID, const std::string& text);
    // UTF-8.
    std::string GetDlgItemText(int nID) const;
    // An edit control whose text the user changed since it was last set.
    bool IsDlgItemModified(int nID) const;
    // Drop-down lists: an index outside 0 to count - 1 selects nothing; -1 when none is selected.
    void SetDlgItemCurSel(int nID, int nIndex);
    int GetDlgItemCurSel(int nID) const;
    // Check boxes.
    void CheckDlgButton(int nID, bool bChecked);
    bool IsDlgButtonChecked(int nID) const;

    // Runs DoDataExchange. False when the exchange failed (this framework's never do).
    bool UpdateData(bool bSaveAndValidate = true);

    const CmdTable* GetCommandTable() const override { return &commandTable; }
    static const CmdTable commandTable;

protected:
    // The template's initialisation strings and the exchange to the controls. True lets the
    // first tab stop of the template take the focus.
    virtual bool OnInitDialog();
    // The exchange back, then the dialog ends with IDOK.
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange* pDX);

private:
    static const CmdEntry commandEntries[];
    QWidget* OwnerWindow() const;
    void FitCaption();

    unsigned m_nIDTemplate;
    const CDlgTemplate* m_pLayout = nullptr;  // while DoModal runs
    QPointer<QWidget> m_pParentWnd;
    QPointer<QDialog> m_pWindow;
};
