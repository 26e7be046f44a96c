#include "app/window/serverdialog.h"

#include <QLineEdit>
#include <QWidget>

#include "app/window/windowsync.h"
#include "platform/core/asciitext.h"
#include "platform/qt/messagebox.h"
#include "platform/qt/waitcursor.h"
#include "resources/resource.h"
#include "sync/serversetting.h"

namespace {
std::string Trimmed(const std::string& text) { return std::string(AfxTrimBlanks(text)); }

}  // namespace

CServerDialog::CServerDialog(CWindowSync& sync, std::string eventFile, std::string profilePath)
    : CFieldDialog(IDD_CALENDAR_SERVER), m_sync(sync), m_strFile(std::move(eventFile)),
      m_strProfile(std::move(profilePath)) {}

bool CServerDialog::OnInitDialog() {
    CFieldDialog::OnInitDialog();
    if (const auto setting = calsync::LoadServerSetting(m_strProfile, m_strFile)) {
        SetDlgItemText(IDC_SERVER_ADDRESS, setting->address);
        SetDlgItemText(IDC_SERVER_USER, setting->user);
    }
    ShowCalendar();
    return true;
}

void CServerDialog::ShowCalendar() {
    const auto setting = calsync::LoadServerSetting(m_strProfile, m_strFile);
    SetDlgItemText(IDC_SERVER_CALENDAR,
                   setting ? "\"" + setting->calendarName + "\" at " + setting->calendarUrl : std::string("None"));
    // Its name first, when the address is too long to show whole.
    if (auto* field = qobject_cast<QLineEdit*>(GetDlgItem(IDC_SERVER_CALENDAR))) field->setCursorPosition(0);
}

void CServerDialog::OnOK() {
    const std::string address = Trimmed(GetDlgItemText(IDC_SERVER_ADDRESS));
    const std::string user = Trimmed(GetDlgItemText(IDC_SERVER_USER));
    const std::string password = GetDlgItemText(IDC_SERVER_PASSWORD);
    const auto setting = calsync::LoadServerSetting(m_strProfile, m_strFile);

    std::vector<std::string> arguments{"--server"};
    std::string input;
    if (address.empty()) {
        if (!setting) return CFieldDialog::OnOK();  // no server before, and none now
        arguments.push_back("off");
    } else {
        // The same account and no new password: nothing to do.
        if (setting && setting->address == address && setting->user == user && password.empty())
            return CFieldDialog::OnOK();
        arguments.push_back(address);
        if (!user.empty()) {
            arguments.insert(arguments.end(), {"--user", user});
            input = password + "\n";
        }
    }
    arguments.push_back(m_strFile);

    CWindowSync::Outcome outcome;
    {
        CWaitCursor wait;
        QWidget* window = GetWindow();
        if (window) window->setEnabled(false);
        outcome = m_sync.RunAndWait(arguments, input);
        if (window) window->setEnabled(true);
    }
    if (outcome.status != 0) {
        AfxMessageBox(outcome.Sentence(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!user.empty() && !address.empty()) m_sync.m_password = password;  // for this run, without a secret store
    if (address.empty()) m_sync.m_password.reset();
    m_strResult = outcome.Line();
    ShowCalendar();
    CFieldDialog::OnOK();
}
