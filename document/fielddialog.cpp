#include "document/fielddialog.h"

#include <QApplication>

#include "platform/core/storedtext.h"
#include "platform/qt/centeroverwindow.h"
#include "platform/qt/framewnd.h"
#include "platform/qt/winapp.h"

namespace {
// The main window as the framework knows it, else the active window; null when there is
// neither (the dialog is then centred on the screen).
QWidget* MainWindowOfThread() {
    const CWinApp* app = AfxGetApp();
    if (!app)
        return nullptr;
    if (app->m_pMainWnd)
        return app->m_pMainWnd;
    return QApplication::activeWindow();
}
}  // namespace

CFieldDialog::CFieldDialog(unsigned nIDTemplate, QWidget* pParentWnd) : CDialog(nIDTemplate, pParentWnd) {}

CFieldDialog::~CFieldDialog() = default;

void CFieldDialog::AddField(int nCtrlId, int nKind, void* pTarget) {
    m_bindings.push_back(std::make_unique<FieldBinding>(FieldBinding{nCtrlId, nKind, pTarget}));
}

void CFieldDialog::AddIntField(int nCtrlId, int* pValue) { AddField(nCtrlId, FieldBinding::intField, pValue); }

void CFieldDialog::AddTextField(int nCtrlId, std::string* pText) { AddField(nCtrlId, FieldBinding::textField, pText); }

void CFieldDialog::AddComboField(int nCtrlId, int* pIndex) { AddField(nCtrlId, FieldBinding::comboField, pIndex); }

void CFieldDialog::DoDataExchange(CDataExchange*) {}

bool CFieldDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    if (!m_strCaption.empty())
        SetWindowText(m_strCaption);
    for (const auto& binding : m_bindings) {
        switch (binding->m_nKind) {
        case FieldBinding::intField:
            SetDlgItemInt(binding->m_nCtrlId, *static_cast<int*>(binding->m_pTarget));
            break;
        case FieldBinding::textField:
            SetDlgItemText(binding->m_nCtrlId, *static_cast<std::string*>(binding->m_pTarget));
            break;
        case FieldBinding::comboField:
            SetDlgItemCurSel(binding->m_nCtrlId, *static_cast<int*>(binding->m_pTarget));
            break;
        default: break;
        }
    }
    CenterOverWindow(GetWindow(), MainWindowOfThread());
    return true;
}

void CFieldDialog::OnOK() {
    while (!m_bindings.empty()) {
        const std::unique_ptr<FieldBinding> binding = std::move(m_bindings.front());
        m_bindings.pop_front();
        switch (binding->m_nKind) {
        case FieldBinding::intField:
            *static_cast<int*>(binding->m_pTarget) = GetDlgItemInt(binding->m_nCtrlId);
            break;
        case FieldBinding::textField: {
            // Text the user left as it was shown keeps its original bytes, so a message in an
            // 8-bit code page survives an OK byte for byte; changed text is stored as UTF-8.
            auto* target = static_cast<std::string*>(binding->m_pTarget);
            std::string text = GetDlgItemText(binding->m_nCtrlId);
            if (IsDlgItemModified(binding->m_nCtrlId) && text != StoredTextToUtf8(*target))
                *target = std::move(text);
            break;
        }
        case FieldBinding::comboField:
            *static_cast<int*>(binding->m_pTarget) = GetDlgItemCurSel(binding->m_nCtrlId);
            break;
        default: break;
        }
    }
    CDialog::OnOK();
}
