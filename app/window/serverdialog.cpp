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
        CheckDlgButton(IDC_SERVER_CONTACTS, setting->contacts);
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

bool CServerDialog::Run(const std::vector<std::string>& arguments, const std::string& input) {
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
        return false;
    }
    m_strResult = outcome.Line();
    return true;
}

void CServerDialog::OnOK() {
    const std::string address = Trimmed(GetDlgItemText(IDC_SERVER_ADDRESS));
    const std::string user = Trimmed(GetDlgItemText(IDC_SERVER_USER));
    const std::string password = GetDlgItemText(IDC_SERVER_PASSWORD);
    const bool contacts = IsDlgButtonChecked(IDC_SERVER_CONTACTS);
    const auto setting = calsync::LoadServerSetting(m_strProfile, m_strFile);

    if (address.empty()) {
        if (setting) {
            if (!Run({"--server", "off", m_strFile}, {})) return;
            m_sync.m_password.reset();
        }
        return CFieldDialog::OnOK();  // no server before, or none now
    }
    // The same account and no new password: the server step has nothing to do.
    if (!(setting && setting->address == address && setting->user == user && password.empty())) {
        std::vector<std::string> arguments{"--server", address};
        std::string input;
        if (!user.empty()) {
            arguments.insert(arguments.end(), {"--user", user});
            input = password + "\n";
        }
        arguments.push_back(m_strFile);
        if (!Run(arguments, input)) return;
        if (!user.empty()) m_sync.m_password = password;  // for this run, without a secret store
        ShowCalendar();
    }
    // The address books, once the server is set: their discovery needs the account.
    const auto now = calsync::LoadServerSetting(m_strProfile, m_strFile);
    if (now && now->contacts != contacts) {
        const std::string result = m_strResult;
        // Only "on" asks the server, with the password typed or kept for this run.
        const std::string input =
            contacts && !now->user.empty() ? (password.empty() ? m_sync.m_password.value_or("") : password) + "\n" : "";
        if (!Run({"--contacts", contacts ? "on" : "off", m_strFile}, input)) return;
        // The server's line tells the calendar, which the status bar shows when it was set now.
        if (!result.empty()) m_strResult = result;
    }
    CFieldDialog::OnOK();
}
