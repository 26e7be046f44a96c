/*
 * Runs the whole program inside a test and works its window with real key and mouse events.
 * RunProgram installs a SessionApp and enters AfxWinMain; after a successful start-up a timer runs
 * the test's session inside the event loop, and the window is then closed so that AfxWinMain can
 * return. Frame, View, Doc and List lead from the application object down to the widgets and give
 * null outside a run; the helpers built on them mostly do not check for that, so they belong
 * inside a session. What the program opens is decided before the run by the files PrepareFile
 * writes.
 */
#include "tests/commands/programwindow.h"

#include <filesystem>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include "document/eventsdoc.h"
#include "model/eventlist.h"
#include "platform/qt/dlgtemplate.h"
#include "resources/resource.h"
#include "tests/support/eventfiles.h"
#include "tests/support/widgetinput.h"
#include "ui/eventsview.h"
#include "ui/mainframe.h"

namespace {
// Columns count from 0. A full row reads weekday, month, day with year, number of years, message,
// so the message is the fifth.
constexpr int kMessageColumn = 4;

// The program's own application object, with the test's session started from its event loop
// once the start-up is done.
class SessionApp : public CEventsApp {
public:
    std::function<void()> session;

    bool InitInstance() override {
        if (!CEventsApp::InitInstance())
            return false;
        // Even with no delay the call waits for the event loop, so the session starts after
        // InitInstance has returned. A session run directly from here would work a program still
        // starting up.
        QTimer::singleShot(0, QCoreApplication::instance(), [this] { RunSession(); });
        return true;
    }

private:
    void RunSession() {
        if (m_pMainWnd) {
            m_pMainWnd->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(m_pMainWnd));
            // Qt does not support exceptions passing through its event loop, so they end here as
            // test failures and the window below is still closed.
            try {
                session();
            } catch (const std::exception& e) {
                ADD_FAILURE() << "the session threw: " << e.what();
            } catch (...) {
                ADD_FAILURE() << "the session threw";
            }
        }
        // A session that stopped early (a failed assertion) still lets the program end.
        if (m_pMainWnd) {
            // With the flag cleared, closing raises no save question, which nobody would be there
            // to answer. The window pointer is tested a second time because the session may have
            // ended the program itself.
            if (CDocument* doc = m_pMainWnd->GetActiveDocument())
                doc->SetModifiedFlag(false);
            m_pMainWnd->close();
        }
    }
};
}  // namespace

void ProgramWindowTest::SetUp() {
    SetTodayForTesting(kToday);
    m_pPath = std::make_unique<ScopedEnv>("PATH", home.home() + "/no-tools");
    m_pDataDirs = std::make_unique<ScopedEnv>("XDG_DATA_DIRS", home.home() + "/no-data");
}

// The fixed date is set through a free function and not held by the fixture, so it has to be taken
// back for later tests in the same process.
void ProgramWindowTest::TearDown() { SetTodayForTesting(std::nullopt); }

int ProgramWindowTest::RunProgram(const std::function<void()>& session) {
    auto app = std::make_unique<SessionApp>();
    // The session is set while the pointer still has the derived type; m_pApp knows only the base
    // class, which has no such member.
    app->session = session;
    m_pApp = std::move(app);
    int argc = 1;
    // An array and not a literal, since argv needs writable characters. Profile() uses the same
    // stem for the settings file, so the two names belong together.
    char name[] = "commands_tests";
    char* argv[] = {name, nullptr};
    const int code = AfxWinMain(argc, argv);
    // Dropping the object makes Frame() and the rest give null again and lets a test call
    // RunProgram once more with a new application.
    m_pApp.reset();
    return code;
}

std::string ProgramWindowTest::Profile() const { return home.configDir() + "/commands_tests.INI"; }

std::string ProgramWindowTest::ProfileText() const {
    // The substitute text lets a failed search print that the file is missing.
    return std::filesystem::exists(Profile()) ? ReadFileText(Profile()) : std::string("(no file)");
}

std::string ProgramWindowTest::PrepareFile(const std::string& name, const std::vector<StoredEvent>& events,
                                           const std::string& settings) {
    const std::string path = WriteEvents(dir, name, events);
    // The settings go in front of the section header, so they must be whole lines ending in a
    // newline; otherwise the header would be glued to the last value.
    WriteFileText(Profile(), settings + "[Recent File List]\nFile1=" + path + "\n");
    return path;
}

CMainFrame* ProgramWindowTest::Frame() const {
    return m_pApp ? dynamic_cast<CMainFrame*>(m_pApp->m_pMainWnd) : nullptr;
}

CEventsView* ProgramWindowTest::View() const {
    return Frame() ? dynamic_cast<CEventsView*>(Frame()->GetActiveView()) : nullptr;
}

CEventsDoc* ProgramWindowTest::Doc() const { return View() ? View()->GetDocument() : nullptr; }

QTreeView* ProgramWindowTest::List() const { return View() ? View()->m_listEvents.GetView() : nullptr; }

// Reads the list's model, so an event hidden by the warning days is absent here, while Events()
// walks the document's own list.
QStringList ProgramWindowTest::Rows() const {
    QStringList rows;
    const QAbstractItemModel* model = List()->model();
    for (int r = 0; r < model->rowCount(); ++r)
        rows << model->index(r, kMessageColumn).data().toString();
    return rows;
}

QStringList ProgramWindowTest::RowTexts(int row) const {
    QStringList texts;
    const QAbstractItemModel* model = List()->model();
    for (int c = 0; c < model->columnCount(); ++c)
        texts << model->index(row, c).data().toString();
    return texts;
}

// Qt counts a row here only when all its columns are selected.
int ProgramWindowTest::SelectedRows() const { return static_cast<int>(List()->selectionModel()->selectedRows().size()); }

QString ProgramWindowTest::StatusText() const { return QString::fromStdString(Frame()->m_wndStatusBar.GetPaneText(0)); }

std::vector<std::string> ProgramWindowTest::Events() const {
    std::vector<std::string> out;
    for (const EventEntry& entry : *Doc()->m_pEventList)
        out.emplace_back(entry.m_strMessage);
    return out;
}

std::vector<StoredEvent> ProgramWindowTest::Records() const {
    std::vector<StoredEvent> out;
    for (const EventEntry& entry : *Doc()->m_pEventList)
        out.push_back({entry.m_nType, entry.m_nDateCode, std::string(entry.m_strMessage)});
    return out;
}

void ProgramWindowTest::Press(int key, Qt::KeyboardModifiers modifiers) {
    // A window manager gives the main window the keyboard back when a dialog over it closes;
    // the offscreen platform has none.
    if (!QApplication::activeWindow()) {
        Frame()->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Frame()));
    }
    // Looked up after the activation above, which can change the focus. With no focus widget the
    // key goes to the frame.
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target ? target : Frame(), static_cast<Qt::Key>(key), modifiers);
}

void ProgramWindowTest::ClickRow(int row) {
    QCoreApplication::processEvents();  // the rows of the last refresh reach the view
    const QRect rect = List()->visualRect(List()->model()->index(row, 0));
    // A row outside the model has an invalid index and so an empty rectangle. The assertion leaves
    // this helper only; the calling session carries on.
    ASSERT_TRUE(rect.isValid()) << "no row " << row;
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

void ProgramWindowTest::DoubleClickRow(int row) {
    QCoreApplication::processEvents();
    const QRect rect = List()->visualRect(List()->model()->index(row, 0));
    ASSERT_TRUE(rect.isValid()) << "no row " << row;
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

void ProgramWindowTest::DoubleClickBelowRows() {
    QCoreApplication::processEvents();
    const int rows = List()->model()->rowCount();
    const QRect last = rows > 0 ? List()->visualRect(List()->model()->index(rows - 1, 0)) : QRect(0, 0, 1, 1);
    const QPoint below(20, last.bottom() + 10);
    ASSERT_LT(below.y(), List()->viewport()->height()) << "the rows fill the list";
    ASSERT_FALSE(List()->indexAt(below).isValid());
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, Qt::NoModifier, below);
}

QAction* ProgramWindowTest::Command(unsigned nID) const { return Frame()->FindCommandAction(nID); }

QToolButton* ProgramWindowTest::ToolButton(unsigned nID) const {
    const CToolBar& bar = Frame()->m_wndToolBar;
    return bar.GetButton(bar.CommandToIndex(nID));
}

unsigned ProgramWindowTest::ToolButtonStyle(unsigned nID) const {
    const CToolBar& bar = Frame()->m_wndToolBar;
    return bar.GetButtonStyle(bar.CommandToIndex(nID));
}

namespace {
// An action can also sit in toolbars or other widgets, so those are passed over. Null means that
// no menu holds it, as for a top menu's own action, which sits in the menu bar.
QMenu* MenuHolding(const QAction* action) {
    for (QObject* shown : action->associatedObjects()) {
        if (auto* menu = qobject_cast<QMenu*>(shown))
            return menu;
    }
    return nullptr;
}
}  // namespace

QMenu* ProgramWindowTest::OpenMenuOf(unsigned nID) {
    QAction* item = Command(nID);
    EXPECT_NE(item, nullptr);
    if (!item)
        return nullptr;
    // From the menu bar down: a submenu opens from its item with the right arrow key.
    std::vector<QMenu*> chain;
    // Climbs from the item to the menu bar, putting each parent in front: for an item in a submenu
    // the chain becomes top menu, submenu.
    for (QMenu* menu = MenuHolding(item); menu; menu = MenuHolding(menu->menuAction()))
        chain.insert(chain.begin(), menu);
    EXPECT_FALSE(chain.empty()) << "no menu holds command " << nID;
    if (chain.empty())
        return nullptr;
    Frame()->menuBar()->setActiveAction(chain.front()->menuAction());
    EXPECT_TRUE(QTest::qWaitForWindowExposed(chain.front()));
    for (std::size_t i = 1; i < chain.size(); ++i) {
        chain[i - 1]->setActiveAction(chain[i]->menuAction());
        QTest::keyClick(chain[i - 1], Qt::Key_Right);
        // Each menu must be on screen before the next key is sent to it.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(chain[i]));
    }
    // Highlights the item without triggering it; ChooseMenuItem's Return key does that.
    chain.back()->setActiveAction(item);
    return chain.back();
}

void ProgramWindowTest::CloseMenus() {
    // Closing a submenu can leave its parent as the active popup, so the question is asked again
    // until no menu is left.
    for (QMenu* open = qobject_cast<QMenu*>(QApplication::activePopupWidget()); open;
         open = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
        open->close();
}

void ProgramWindowTest::ChooseMenuItem(unsigned nID) {
    QMenu* menu = OpenMenuOf(nID);
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, Qt::Key_Return);
}

