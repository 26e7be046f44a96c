#include "platform/qt/dialog.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/core/fwids.h"
#include "platform/core/resdata.h"
#include "platform/qt/dataexchange.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/framewnd.h"
#include "platform/qt/qstringconv.h"
#include "platform/qt/winapp.h"
#include "platform/qt/wndcontrol.h"

namespace {
// The dialog's window: accepting and rejecting (Esc, the close box) become the commands
// IDOK and IDCANCEL, so that they reach the same handlers as the buttons.
class DialogWindow : public QDialog {
public:
    DialogWindow(CDialog& dialog, QWidget* pOwner, Qt::WindowFlags flags) : QDialog(pOwner, flags), m_dialog(dialog) {}
    void accept() override { m_dialog.OnCmdMsg(IDOK, CmdCode::command); }
    void reject() override { m_dialog.OnCmdMsg(IDCANCEL, CmdCode::command); }

private:
    CDialog& m_dialog;
};

// A title bar with a close box only for a template with a system menu, and never a minimise
// or maximise box: a dialog is neither minimised nor resized.
Qt::WindowFlags FlagsFor(std::uint32_t style) {
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
    flags |= style & WS_CAPTION ? Qt::WindowTitleHint : Qt::FramelessWindowHint;
    if (style & WS_SYSMENU)
        flags |= Qt::WindowCloseButtonHint;
    return flags;
}

// The narrowest window whose title bar shows the whole caption. Window managers draw it in a
// bold title font beside an icon and up to three buttons (some draw them whatever the window
// asks for), each about as wide as the bar is high, and elide what does not fit.
int CaptionWidth(const QString& caption) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int button = metrics.height() + 8;
    return metrics.horizontalAdvance(caption) + 5 * button;
}

void SetControlText(QWidget* w, const QString& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (combo->isEditable())  // a drop-down list has no text of its own
            combo->setEditText(text);
    } else if (w) {
        w->setWindowTitle(text);
    }
}

QString ControlText(const QWidget* w) {
    if (auto* edit = qobject_cast<const QLineEdit*>(w))
        return edit->text();
    if (auto* label = qobject_cast<const QLabel*>(w))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->text();
    if (auto* combo = qobject_cast<const QComboBox*>(w))
        return combo->currentText();
    return w ? w->windowTitle() : QString();
}
}  // namespace

const CmdEntry CDialog::commandEntries[] = {
    OnCommand<&CDialog::OnOK>(IDOK),
    OnCommand<&CDialog::OnCancel>(IDCANCEL),
};
const CmdTable CDialog::commandTable{&CCmdTarget::commandTable, commandEntries};

CDialog::CDialog(unsigned nIDTemplate, QWidget* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() { delete m_pWindow.data(); }

QWidget* CDialog::OwnerWindow() const { return m_pParentWnd ? m_pParentWnd->window() : AfxGetModalOwner(); }

int CDialog::DoModal() {
    const DialogTemplate* tmpl = AfxFindDialogTemplate(m_nIDTemplate);
    if (!tmpl || m_pWindow || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return -1;
    const CDlgTemplate layout(*tmpl);
    m_pLayout = &layout;
    auto* window = new DialogWindow(*this, OwnerWindow(), FlagsFor(tmpl->style));
    m_pWindow = window;
    window->setFixedSize(layout.GetSize());
    const std::vector<QWidget*> controls = layout.CreateControls(window);
    SetWindowText(tmpl->caption ? tmpl->caption : "");
    for (QWidget* w : controls) {
        const int id = w->property(kCtrlIdProperty).toInt();
        if (auto* button = qobject_cast<QPushButton*>(w); button && id > 0) {
            QObject::connect(button, &QPushButton::clicked, window,
                             [this, id] { OnCmdMsg(static_cast<unsigned>(id), CmdCode::command); });
        }
    }

    // The platform window exists before the dialog initialises, so that its outer frame is
    // known to whatever places it.
    window->winId();
    if (OnInitDialog()) {
        for (QWidget* w : controls) {
            if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && !w->isHidden()) {
                w->setFocus(Qt::TabFocusReason);
                break;
            }
        }
    }
    const int result = m_pWindow ? m_pWindow->exec() : 0;
    delete m_pWindow.data();
    m_pLayout = nullptr;
    return result;
}

void CDialog::EndDialog(int nResult) {
    if (m_pWindow)
        m_pWindow->done(nResult);
}

bool CDialog::OnInitDialog() {
    if (m_pLayout && m_pWindow)
        m_pLayout->ApplyInitStrings(m_pWindow);
    UpdateData(false);
    return true;
}

void CDialog::OnOK() {
    if (!UpdateData(true))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::DoDataExchange(CDataExchange*) {}

bool CDialog::UpdateData(bool bSaveAndValidate) {
    if (!m_pWindow)
        return false;
    CDataExchange dx(m_pWindow, bSaveAndValidate);
    DoDataExchange(&dx);
    return true;
}

QWidget* CDialog::GetDlgItem(int nID) const { return AfxFindDlgItem(m_pWindow, nID); }

void CDialog::SetWindowText(const std::string& text) {
    if (!m_pWindow)
        return;
    m_pWindow->setWindowTitle(AfxToQString(text));
    FitCaption();
}

void CDialog::FitCaption() {
    // A dialog narrower than its caption grows, its controls staying centred as the template
    // has them; it never shrinks below the template's size.
    if (!m_pLayout || !m_pWindow->windowFlags().testFlag(Qt::WindowTitleHint))
        return;
    const int width = std::max(m_pLayout->GetSize().width(), CaptionWidth(m_pWindow->windowTitle()));
    if (width == m_pWindow->width())
        return;
    const int shift = width / 2 - m_pWindow->width() / 2;
    for (QWidget* w : m_pWindow->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!w->isWindow())
            w->move(w->pos() + QPoint(shift, 0));
    }
    m_pWindow->setFixedSize(width, m_pWindow->height());
}

std::string CDialog::GetWindowText() const { return m_pWindow ? AfxFromQString(m_pWindow->windowTitle()) : std::string(); }

void CDialog::SetDlgItemInt(int nID, int nValue, bool bSigned) {
    SetDlgItemText(nID, bSigned ? std::to_string(nValue) : std::to_string(static_cast<unsigned>(nValue)));
}

int CDialog::GetDlgItemInt(int nID, bool* pTranslated, bool bSigned) const {
    const std::string text = GetDlgItemText(nID);
    const char* first = text.data();
    const char* last = text.data() + text.size();
    while (first < last && (*first == ' ' || *first == '\t'))
        ++first;
    // from_chars takes a minus only for signed types and stops at the first non-digit; a
    // value out of range is an error, not a wrapped number.
    int value = 0;
    bool ok = false;
    if (bSigned) {
        ok = std::from_chars(first, last, value).ec == std::errc();
    } else {
        unsigned u = 0;
        ok = std::from_chars(first, last, u).ec == std::errc();
        value = static_cast<int>(u);
    }
    if (pTranslated)
        *pTranslated = ok;
    return ok ? value : 0;
}

void CDialog::SetDlgItemText(int nID, const std::string& text) { SetControlText(GetDlgItem(nID), AfxToQString(text)); }

std::string CDialog::GetDlgItemText(int nID) const { return AfxFromQString(ControlText(GetDlgItem(nID))); }

bool CDialog::IsDlgItemModified(int nID) const {
    const auto* edit = qobject_cast<const QLineEdit*>(GetDlgItem(nID));
    return edit && edit->isModified();
}

void CDialog::SetDlgItemCurSel(int nID, int nIndex) {
    if (auto* combo = qobject_cast<QComboBox*>(GetDlgItem(nID)))
        combo->setCurrentIndex(nIndex >= 0 && nIndex < combo->count() ? nIndex : -1);
}

void CDialog::CheckDlgButton(int nID, bool bChecked) {
    if (auto* box = qobject_cast<QCheckBox*>(GetDlgItem(nID)))
        box->setChecked(bChecked);
}

bool CDialog::IsDlgButtonChecked(int nID) const {
    const auto* box = qobject_cast<const QCheckBox*>(GetDlgItem(nID));
    return box && box->isChecked();
}

int CDialog::GetDlgItemCurSel(int nID) const {
    const auto* combo = qobject_cast<const QComboBox*>(GetDlgItem(nID));
    return combo ? combo->currentIndex() : -1;
}
