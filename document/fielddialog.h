#pragma once

#include <list>
#include <memory>
#include <string>

#include "platform/qt/dialog.h"

// One variable bound to a control of the dialog's template.
struct FieldBinding {
    enum Kind { intField = 0, textField = 1, comboField = 2 };
    int m_nCtrlId;
    int m_nKind;
    void* m_pTarget;  // int for integers and drop-down indices, std::string for texts; not owned
};

// The program's one dialog: the caller binds its variables to controls, the dialog fills the
// controls from them as it opens and writes them back, in the order they were bound, on OK
// only. It checks and corrects nothing and opens centred over the main window.
class CFieldDialog : public CDialog {
public:
    explicit CFieldDialog(unsigned nIDTemplate, QWidget* pParentWnd = nullptr);
    ~CFieldDialog() override;

    // None of them checks its control: an edit control for integers and texts, a drop-down
    // list for indices. The variables must outlive DoModal.
    void AddIntField(int nCtrlId, int* pValue);
    void AddTextField(int nCtrlId, std::string* pText);
    void AddComboField(int nCtrlId, int* pIndex);

    std::list<std::unique_ptr<FieldBinding>> m_bindings;  // in the order added
    std::string m_strCaption;  // replaces the template's caption when not empty

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void AddField(int nCtrlId, int nKind, void* pTarget);
};
