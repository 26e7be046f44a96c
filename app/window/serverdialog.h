#pragma once

#include <string>
#include <vector>

#include "document/fielddialog.h"

class CWindowSync;

// File > Calendar Server...: the server address, user name and password of the open event
// file, and the calendar kept in step with it. OK does what the terminal's --server does, by
// running it: an empty address forgets the server; the address-book box does what --contacts
// on|off does. A failure is told in a message box with the terminal's sentence and the dialog
// stays open.
class CServerDialog : public CFieldDialog {
public:
    CServerDialog(CWindowSync& sync, std::string eventFile, std::string profilePath);

    // The terminal's line on success: "Events of F are kept in step with the calendar ...".
    const std::string& Result() const { return m_strResult; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void ShowCalendar();
    // Runs the terminal form; false, after a message box with its sentence, when it failed.
    bool Run(const std::vector<std::string>& arguments, const std::string& input);

    CWindowSync& m_sync;
    std::string m_strFile;
    std::string m_strProfile;
    std::string m_strResult;
};
