#pragma once

// The program as a person meets it: the application object's own start-up, event loop and
// end (AfxWinMain), with the real document, main frame and events view, in a fresh home with
// "today" fixed. A test's session runs inside the event loop and works the window with keys
// and clicks; dialogs are answered through their controls.
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <QString>

#include <gtest/gtest.h>

#include "app/window/eventsapp.h"
#include "model/datecode.h"
#include "tests/support/dialoginput.h"
#include "tests/support/modaldriver.h"
#include "tests/support/testenv.h"

class CEventsDoc;
class CEventsView;
class CMainFrame;
class QAction;
class QMenu;
class QToolButton;
class QTreeView;
class QWidget;

// Texts in failure messages as a person reads them.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

inline constexpr DateCode kToday = 20240601;  // a Saturday

// One event as a file holds it.
struct StoredEvent {
    std::int32_t type;
    DateCode dateCode;
    std::string message;
    bool operator==(const StoredEvent&) const = default;
};
inline void PrintTo(const StoredEvent& e, std::ostream* os) {
    *os << "{" << e.type << ", " << e.dateCode << ", \"" << e.message << "\"}";
}

class ProgramWindowTest : public ::testing::Test {
public:  // table rows reach in through a reference
    void SetUp() override;
    void TearDown() override;

    // Starts the program, runs the session in its event loop once the window is active, and
    // lets the program end: the session may end it itself (File Exit); otherwise the window
    // is closed for it, unsaved changes dropped. The program's exit code.
    int RunProgram(const std::function<void()>& session);

    // The settings file the program reads at start and writes at the end.
    std::string Profile() const;
    std::string ProfileText() const;
    // An event file in the test folder, made the file the program reopens at start.
    std::string PrepareFile(const std::string& name, const std::vector<StoredEvent>& events,
                            const std::string& settings = "");

    // While the session runs.
    CEventsApp* App() const { return m_pApp.get(); }
    CMainFrame* Frame() const;
    CEventsView* View() const;
    CEventsDoc* Doc() const;
    QTreeView* List() const;
    // The messages of the listed rows as the list shows them, and every column of one row.
    QStringList Rows() const;
    QStringList RowTexts(int row) const;
    int SelectedRows() const;
    // The status bar's message pane.
    QString StatusText() const;
    // The messages of the document's events, in list order, as bytes; and the whole records.
    std::vector<std::string> Events() const;
    std::vector<StoredEvent> Records() const;

    // A key as a person presses it, to whatever has the focus.
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void ClickRow(int row);
    void DoubleClickRow(int row);
    void DoubleClickBelowRows();
    QAction* Command(unsigned nID) const;
    QToolButton* ToolButton(unsigned nID) const;
    unsigned ToolButtonStyle(unsigned nID) const;
    // Opens the menu holding the command's item (and the menus above it) with the item
    // highlighted; CloseMenus closes whatever is open.
    QMenu* OpenMenuOf(unsigned nID);
    void CloseMenus();
    // Opens the menu holding the command's item and chooses the item with the keyboard.
    void ChooseMenuItem(unsigned nID);

    ScopedUserHome home;
    ScopedTempDir dir;

private:
    std::unique_ptr<CEventsApp> m_pApp;
    // No desktop-database tool is started by the start-up's shell registration.
    std::unique_ptr<ScopedEnv> m_pPath, m_pDataDirs;
};
