/*
 * Keeps the At Login menu items in step with the desktop's autostart entry. Opening the submenu or
 * choosing an item reads the entry again into m_atLogin, from which the update handler marks the
 * matching item. The main window must exist before the menu is hooked, or nothing is watched.
 */
#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include "app/terminal/atlogin.h"
#include "app/window/eventsapp.h"
#include "platform/qt/framewnd.h"
#include "platform/qt/messagebox.h"
#include "platform/qt/qstringconv.h"
#include "resources/resource.h"

namespace {

struct AtLoginItem {
    unsigned nID;
    AtLoginChoice choice;
};
// Both handlers look ids up here; an id without a row is ignored.
constexpr AtLoginItem kAtLoginItems[] = {
    {ID_OPTIONS_ATLOGIN_OFF, AtLoginChoice::off},
    {ID_OPTIONS_ATLOGIN_NOTIFY, AtLoginChoice::notify},
    {ID_OPTIONS_ATLOGIN_WINDOW, AtLoginChoice::window},
};

}  // namespace

void CEventsApp::WatchAtLoginMenu() {
    // The first item's action stands for the submenu: each menu holding it is hooked.
    QAction* item = m_pMainWnd ? m_pMainWnd->FindCommandAction(kAtLoginItems[0].nID) : nullptr;
    if (!item)
        return;
    for (QObject* owner : item->associatedObjects()) {
        // After the frame's own update of the menu, which showed the state read last time.
        if (auto* menu = qobject_cast<QMenu*>(owner))
            QObject::connect(menu, &QMenu::aboutToShow, m_pMainWnd, [this] { ReadAtLogin(); });
    }
}

void CEventsApp::ReadAtLogin() {
    const AutostartPlaces places = AutostartPlacesFromEnvironment();
    // Renewed before the read, so m_atLogin reflects the renewed entry.
    RenewAtLoginEntry(places);
    m_atLogin = ReadAtLoginChoice(places);
    if (m_pMainWnd) {
        for (const AtLoginItem& item : kAtLoginItems)
            m_pMainWnd->UpdateCommandAction(item.nID);
    }
}

void CEventsApp::OnAtLogin(unsigned nID) {
    for (const AtLoginItem& item : kAtLoginItems) {
        if (item.nID != nID)
            continue;
        const std::string exePath = AfxPathFromQString(QCoreApplication::applicationFilePath());
        // After a failure the mark still follows the entry: if "notify" can't be written over
        // "off", "off" stays marked.
        if (auto message = SetAtLoginChoice(AutostartPlacesFromEnvironment(), exePath, item.choice))
            AfxMessageBox(*message, MB_OK | MB_ICONEXCLAMATION);
        ReadAtLogin();  // what the write made of it, or what stayed
    }
}

void CEventsApp::OnUpdateAtLogin(CCmdUI* pCmdUI) {
    if (!m_atLogin)
        return;  // no mark is seen before the submenu shows
    for (const AtLoginItem& item : kAtLoginItems) {
        if (item.nID == pCmdUI->m_nID)
            pCmdUI->SetRadio(item.choice == *m_atLogin);
    }
}
