#include <QCoreApplication>

#include "app/terminal/atlogin.h"
#include "app/window/eventsapp.h"
#include "platform/qt/messagebox.h"
#include "platform/qt/qstringconv.h"
#include "resources/resource.h"

namespace {

struct AtLoginItem {
    unsigned nID;
    AtLoginChoice choice;
};
constexpr AtLoginItem kAtLoginItems[] = {
    {ID_OPTIONS_ATLOGIN_OFF, AtLoginChoice::off},
    {ID_OPTIONS_ATLOGIN_NOTIFY, AtLoginChoice::notify},
    {ID_OPTIONS_ATLOGIN_WINDOW, AtLoginChoice::window},
};

}  // namespace

void CEventsApp::OnAtLogin(unsigned nID) {
    for (const AtLoginItem& item : kAtLoginItems) {
        if (item.nID != nID)
            continue;
        const std::string exePath = AfxPathFromQString(QCoreApplication::applicationFilePath());
        if (auto message = SetAtLoginChoice(AutostartPlacesFromEnvironment(), exePath, item.choice))
            AfxMessageBox(*message, MB_OK | MB_ICONEXCLAMATION);
    }
}

void CEventsApp::OnUpdateAtLogin(CCmdUI* pCmdUI) {
    // Read each time: the user or another tool may have changed the entry since.
    const AtLoginChoice now = ReadAtLoginChoice(AutostartPlacesFromEnvironment());
    for (const AtLoginItem& item : kAtLoginItems) {
        if (item.nID == pCmdUI->m_nID)
            pCmdUI->SetRadio(item.choice == now);
    }
}
