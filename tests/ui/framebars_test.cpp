// The main frame built from the resources: menu bar, accelerators, the message pane, the View
// toggles, the layout before the first show, and the recent-file entries in the File menu.
#include <cstdlib>

#include <QAction>
#include <QActionGroup>
#include <QGuiApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "platform/qt/lockkeys.h"
#include "platform/qt/view.h"
#include "resources/resource.h"
#include "tests/ui/barsfixture.h"

namespace {
// The command surface as the program's description gives it: menu text, prompt and tip.
struct ItemText {
    const char* text;  // "-" for a separator
    // Compared with the action's status tip, which the message pane shows while the item is
    // highlighted.
    const char* prompt;
    // Compared with the action's tool tip; an empty one is not checked.
    const char* tip;
};
// One top-level menu. Its items are compared by position, so separators count and the order
// matters.
struct PopupText {
    const char* title;
    std::vector<ItemText> items;
};
// The texts are compared literally: "&" marks the mnemonic and the part after the tab is the key
// name. "At &Login" opens a submenu, whose items have a test of their own.
const PopupText kMenuBar[] = {
    {"&File",
     {{"&New\tCtrl+N", "Create a new Yorvel32 File", "New"},
      {"&Open...\tCtrl+O", "Open an existing Yorvel32 File", "Open"},
      {"&Save\tCtrl+S", "Save the active Yorvel32 File", "Save"},
      {"Save &As...", "Save the active document with a new name", "Save As"},
      {"-", "", ""},
      {"&Import...", "Add the birthdays of an address book or the events of a calendar", "Import"},
      {"&Export to iCalendar...", "Save the events as a calendar for other calendar programs", "Export to iCalendar"},
      {"-", "", ""},
      {"&Calendar Server...", "Keep the events in step with a calendar on a server", "Calendar Server"},
      {"S&ynchronize", "Bring the events and the server's calendar in step now", "Synchronize"},
      {"-", "", ""},
      {"Recent File (disabled)", "Open this document", ""},
      {"-", "", ""},
      {"E&xit", "Quit the application; prompts to save documents", "Exit"}}},
    {"&Options",
     {{"&Add New Event\tIns", "Add New Event", "Add Event"},
      {"&Delete Event\tDel", "Delete Selected Event", "Delete Event"},
      {"&Edit Event\tCtrl+E", "Edit Selected Event", "Edit Event"},
      {"-", "", ""},
      {"&Set Warning Days\tCtrl+D", "Set Warning Days", "Set Days"},
      {"&Show All Events\tCtrl+A", "Show All Events", "Show All"},
      {"-", "", ""},
      {"At &Login", "", ""}}},
    {"&View",
     {{"&Toolbar", "Show or hide the toolbar", "Toggle ToolBar"},
      {"&Status Bar", "Show or hide the status bar", "Toggle StatusBar"}}},
    {"&Help", {{"&About Yorvel32...", "Display program information, version number and copyright", "About"}}},
};

// Folds the kind and the enabled state into the text, so one string comparison covers all three. A
// disabled "Recent File" becomes "Recent File (disabled)", and a separator is "-" whatever text it
// has.
std::string Shown(const QAction* a) {
    if (a->isSeparator())
        return "-";
    return a->text().toStdString() + (a->isEnabled() ? "" : " (disabled)");
}

TEST_F(BarsTest, MenuBarShowsTheCommandSurface) {
    MakeFrame();
    EXPECT_EQ(frame->windowTitle(), "Yorvel32");
    EXPECT_FALSE(frame->windowIcon().isNull());

    const QList<QAction*> popups = frame->menuBar()->actions();
    // Asserted rather than expected, because the loop below indexes both lists with the same p.
    ASSERT_EQ(popups.size(), static_cast<qsizetype>(std::size(kMenuBar)));
    for (std::size_t p = 0; p < std::size(kMenuBar); ++p) {
        SCOPED_TRACE(kMenuBar[p].title);
        EXPECT_EQ(popups[p]->text().toStdString(), kMenuBar[p].title);
        const QList<QAction*> items = popups[p]->menu()->actions();
        // Stops here on a different count, before i can run past the end of the expected items.
        ASSERT_EQ(items.size(), static_cast<qsizetype>(kMenuBar[p].items.size()));
        for (qsizetype i = 0; i < items.size(); ++i) {
            const ItemText& want = kMenuBar[p].items[static_cast<std::size_t>(i)];
            SCOPED_TRACE(want.text);
            EXPECT_EQ(Shown(items[i]), want.text);
            EXPECT_EQ(items[i]->statusTip().toStdString(), want.prompt);
            // QAction::toolTip() falls back on the action's text when no tip was set, so comparing
            // with an empty string would fail.
            if (*want.tip) {
                EXPECT_EQ(items[i]->toolTip().toStdString(), want.tip);
            }
            // Separators and items that open a submenu stand for no command, so the icon rule does
            // not apply to them.
            if (!items[i]->isSeparator() && !items[i]->menu()) {
                EXPECT_FALSE(items[i]->isIconVisibleInMenu()) << "no toolbar pictures in the menu";
            }
        }
    }
}

// Checks the submenu at the end of Options. Its three choices exclude one another, which depends
// on their sharing a single exclusive action group.
TEST_F(BarsTest, AtLoginIsOneRadioGroup) {
    MakeFrame();
    // Found by position: the second menu, last item. A menu added before Options or an item added
    // after At Login would break this lookup.
    const QAction* atLogin = frame->menuBar()->actions().at(1)->menu()->actions().last();
    ASSERT_NE(atLogin->menu(), nullptr);
    const ItemText expected[] = {
        {"&Do Nothing", "Start nothing of Yorvel when you log in", "Do Nothing"},
        {"Show a &Notification", "Show a notification of the events due when you log in", "Show a Notification"},
        {"Open the &Window", "Open this window when you log in", "Open the Window"},
    };
    const QList<QAction*> items = atLogin->menu()->actions();
    ASSERT_EQ(items.size(), static_cast<qsizetype>(std::size(expected)));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const ItemText& want = expected[static_cast<std::size_t>(i)];
        SCOPED_TRACE(want.text);
        EXPECT_EQ(Shown(items[i]), want.text);
        EXPECT_EQ(items[i]->statusTip().toStdString(), want.prompt);
        EXPECT_EQ(items[i]->toolTip().toStdString(), want.tip);
        EXPECT_TRUE(items[i]->isCheckable());
        // The group is what draws radio marks, and keeps one checked.
        ASSERT_NE(items[i]->actionGroup(), nullptr);
        // Three exclusive groups with one item each would pass the other checks and still let all
        // three be checked at once, so the group must be the same one.
        EXPECT_EQ(items[i]->actionGroup(), items[0]->actionGroup());
        EXPECT_TRUE(items[i]->actionGroup()->isExclusive());
    }
}

TEST_F(BarsTest, AcceleratorsAreWindowShortcutsInStoredOrder) {
    MakeFrame();
    struct Accel {
        const char* key;
        unsigned id;
    };
    const Accel expected[] = {
        {"Ctrl+A", ID_OPTIONS_SHOWALL}, {"Ctrl+D", ID_OPTIONS_WARNINGDAYS}, {"Ctrl+E", ID_OPTIONS_EDIT},
        {"Ctrl+N", ID_FILE_NEW},        {"Ctrl+O", ID_FILE_OPEN},           {"Ctrl+S", ID_FILE_SAVE},
        {"Del", ID_OPTIONS_DELETE},     {"Ins", ID_OPTIONS_ADD},
    };
    // Filled in the order of the frame's actions and, within an action, of its shortcuts; that is
    // the order compared with the table.
    std::vector<std::pair<std::string, QAction*>> seen;
    for (QAction* action : frame->actions()) {
        // With this context the key works wherever the focus is inside the active window, not just
        // on the frame itself.
        EXPECT_EQ(action->shortcutContext(), Qt::WindowShortcut);
        for (const QKeySequence& key : action->shortcuts())
            seen.emplace_back(key.toString(QKeySequence::PortableText).toStdString(), action);
    }
    // Also catches an extra shortcut, and keeps expected[i] within the table.
    ASSERT_EQ(seen.size(), std::size(expected));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(expected[i].key);
        EXPECT_EQ(seen[i].first, expected[i].key);
        // Compared by address. Since a command has one action, enabling or checking it once shows
        // in every place it stands.
        EXPECT_EQ(seen[i].second, frame->FindCommandAction(expected[i].id)) << "the command's one action";
    }
    // The same action stands in the menu and on the toolbar.
    QAction* newAction = frame->FindCommandAction(ID_FILE_NEW);
    // New is the first entry of the File menu and the first toolbar button, so both must give back
    // this same pointer.
    EXPECT_EQ(Popup(0)->actions().at(0), newAction);
    EXPECT_EQ(frame->m_wndToolBar.GetButton(0)->defaultAction(), newAction);
}

TEST_F(BarsTest, AcceleratorsFireTheirCommands) {
    MakeFrame();
    // Window shortcuts fire only in an active window, so the frame has to be shown and activated
    // before any key is sent.
    ShowFrame();
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool bSelected;
        std::vector<unsigned> commands;
    };
    // Delete appears twice, with only bSelected changed, so the difference in the recorded
    // commands comes from the enabled state alone.
    const Case cases[] = {
        {"Ctrl+N", Qt::Key_N, Qt::ControlModifier, false, {ID_FILE_NEW}},
        {"Insert", Qt::Key_Insert, Qt::NoModifier, false, {ID_OPTIONS_ADD}},
        {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, false, {ID_OPTIONS_SHOWALL}},
        {"Delete with no row selected does nothing", Qt::Key_Delete, Qt::NoModifier, false, {}},
        {"Delete with a row selected", Qt::Key_Delete, Qt::NoModifier, true, {ID_OPTIONS_DELETE}},
        {"Ctrl+E with a row selected", Qt::Key_E, Qt::ControlModifier, true, {ID_OPTIONS_EDIT}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.bSelected = c.bSelected;
        // Carries bSelected to the Edit and Delete actions through OnUpdateOptions. The shortcut
        // of a disabled action does not fire, which is why Delete without a row records nothing.
        frame->UpdateCommandActions();
        // Emptied after the update pass and before the key, so the vector holds just what this key
        // caused.
        app.commands.clear();
        // The key goes to the view, where the focus would be in use, and must find its way to the
        // frame's action.
        QTest::keyClick(frame->GetActiveView(), c.key, c.mods);
        EXPECT_EQ(app.commands, c.commands);
    }
    // With the toolbar hidden the keys still work.
    frame->OnBarCheck(ID_VIEW_TOOLBAR);
    // The shortcuts belong to actions added to the frame itself, so hiding the toolbar does not
    // take them away.
    app.commands.clear();
    QTest::keyClick(frame->GetActiveView(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(app.commands, std::vector<unsigned>{ID_FILE_SAVE});
}

TEST_F(BarsTest, MessagePaneShowsThePromptOfTheHighlightedItem) {
    MakeFrame();
    ShowFrame();
    EXPECT_EQ(Message(), "Ready");
    QMenu* file = Popup(0);
    // Activating the menu's action on the bar opens the popup, as a click on its title would.
    frame->menuBar()->setActiveAction(file->menuAction());
    // The popup is a window of its own; it has to be up before it can take the keys below.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
    file->setActiveAction(file->actions().at(1));
    EXPECT_EQ(Message(), "Open an existing Yorvel32 File");
    // Moves from the item at index 1, Open, to the one at index 2, Save, so the prompt must follow
    // the keyboard as well as a direct call.
    QTest::keyClick(file, Qt::Key_Down);
    EXPECT_EQ(Message(), "Save the active Yorvel32 File");
    QTest::keyClick(file, Qt::Key_Escape);
    // The first Escape closes the popup but can leave the menu bar active with its title
    // highlighted; this one ends that too.
    QTest::keyClick(frame->menuBar(), Qt::Key_Escape);
    // Lets pending events run, so the closing is complete before the pane is read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(file->isVisible());
    EXPECT_EQ(Message(), "Ready");
}

TEST_F(BarsTest, LockKeyPanesFollowTheKeys) {
    MakeFrame();
    CStatusBar& bar = frame->m_wndStatusBar;
    // Pane 0 holds the message and panes 1 to 3 the lock keys, in the order caps, num, scroll.
    ASSERT_EQ(bar.GetCount(), 4);
    EXPECT_EQ(bar.GetItemID(1), ID_INDICATOR_CAPS);
    struct Case {
        const char* name;
        LockKeyState keys;
        const char *caps, *num, *scrl;
    };
    // The states are given as caps, num, scroll: {true, false, true} fills panes 1 and 3 and
    // leaves pane 2 empty.
    const Case cases[] = {
        {"all off", {false, false, false}, "", "", ""},
        {"caps and scroll", {true, false, true}, "CAP", "", "SCRL"},
        {"num alone", {false, true, false}, "", "NUM", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AfxSetLockKeyStateForTesting(c.keys);
        // The panes change in the update pass, not when the key state is set, so each new state
        // needs one.
        frame->UpdateCommandActions();
        EXPECT_EQ(bar.GetPaneText(0), "Ready");
        EXPECT_EQ(bar.GetPaneText(1), c.caps);
        EXPECT_EQ(bar.GetPaneText(2), c.num);
        EXPECT_EQ(bar.GetPaneText(3), c.scrl);
    }
    // Where the display server does not tell (Wayland; offscreen here), no pane claims a state.
    AfxSetLockKeyStateForTesting(LockKeyState{true, true, true});
    // Fills all three panes first. Otherwise they could be empty below merely because nothing had
    // been written to them.
    frame->UpdateCommandActions();
    // nullopt takes the test state away, so the next pass asks the platform itself.
    AfxSetLockKeyStateForTesting(std::nullopt);
    frame->UpdateCommandActions();
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(bar.GetPaneText(i), "") << "pane " << i;
}

// Each command is triggered twice, and the second time must restore the state the first one found,
// down to the height of the view.
TEST_F(BarsTest, ViewCommandsToggleTheBarsAndCheckTheItems) {
    MakeFrame();
    ShowFrame();
    struct Case {
        const char* name;
        unsigned id;
        QWidget* bar;
    };
    const Case cases[] = {
        {"toolbar", ID_VIEW_TOOLBAR, &frame->m_wndToolBar},
        {"status bar", ID_VIEW_STATUS_BAR, &frame->m_wndStatusBar},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(frame->GetControlBar(c.id)->GetBarWidget(), c.bar) << "found by its window id";
        QAction* item = frame->FindCommandAction(c.id);
        // Brings the check marks up to date, since they are set by the update pass and not by the
        // toggling itself.
        frame->UpdateCommandActions();
        EXPECT_TRUE(item->isChecked());
        // Measured with both bars shown; the two comparisons below are relative to it, so no pixel
        // size is fixed here.
        const int viewHeight = frame->GetActiveView()->height();

        item->trigger();
        frame->UpdateCommandActions();
        EXPECT_FALSE(c.bar->isVisible());
        EXPECT_FALSE(item->isChecked());
        // No events are processed after the trigger, so the new layout must already be in force
        // when the command returns.
        EXPECT_GT(frame->GetActiveView()->height(), viewHeight) << "the view takes the room at once";

        item->trigger();
        frame->UpdateCommandActions();
        EXPECT_TRUE(c.bar->isVisible());
        EXPECT_TRUE(item->isChecked());
        // Exactly the old height: a bar that came back in a different size or place would show
        // here.
        EXPECT_EQ(frame->GetActiveView()->height(), viewHeight);
    }
}

TEST_F(BarsTest, RecalcLayoutGivesTheViewItsSizeBeforeTheFirstShow) {
    MakeFrame();
    // Qt normally leaves the layout of a window until it is shown. This forces it, so code that
    // runs before the first show can place controls by the view's real size.
    frame->RecalcLayout();
    const QSize before = frame->GetActiveView()->size();
    ShowFrame();
    QCoreApplication::processEvents();
    // Showing the window must not resize the view again, or positions worked out beforehand would
    // be wrong.
    EXPECT_EQ(before, frame->GetActiveView()->size());
    EXPECT_LT(before.height(), 400 - frame->m_wndToolBar.height());
}

TEST_F(BarsTest, ToolbarDocksAtTheTopAndMayMoveOrFloat) {
    MakeFrame();
    EXPECT_EQ(frame->toolBarArea(&frame->m_wndToolBar), Qt::TopToolBarArea);
    EXPECT_EQ(frame->m_wndToolBar.allowedAreas(), Qt::AllToolBarAreas);
    EXPECT_TRUE(frame->m_wndToolBar.isMovable());
    EXPECT_TRUE(frame->m_wndToolBar.isFloatable());
    // Allowing all areas is only a permission, so the bar is really moved to the left once to see
    // that the docking takes effect.
    frame->DockControlBar(&frame->m_wndToolBar, CBRS_ALIGN_LEFT);
    EXPECT_EQ(frame->toolBarArea(&frame->m_wndToolBar), Qt::LeftToolBarArea);
}

// The recent files stand in the File menu as actions made once: the update pass that follows
// every key press leaves them (and the menu's current item) alone.
TEST_F(BarsTest, RecentFileEntriesAreReachedWithTheArrowKeys) {
    // Must come before MakeFrame, which reads the list. Three files stay below the limit of 4
    // passed there.
    WriteFileText(Profile(), "[Recent File List]\nFile1=/x/a.evt\nFile2=/x/b.evt\nFile3=/x/c.evt\n");
    MakeFrame();
    ShowFrame();
    QMenu* file = Popup(0);
    frame->menuBar()->setActiveAction(file->menuAction());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(file));

    // Import and Export have no handler here, so the arrow keys pass them by.
    const char* expected[] = {"&New\tCtrl+N", "&Open...\tCtrl+O", "&Save\tCtrl+S", "Save &As...",
                              "&1 /x/a.evt",  "&2 /x/b.evt",      "&3 /x/c.evt",   "E&xit"};
    // Each Down must land on the next item that can be chosen: separators and disabled items are
    // skipped, so "Save &As..." is followed directly by the first recent file.
    for (const char* text : expected) {
        SCOPED_TRACE(text);
        QTest::keyClick(file, Qt::Key_Down);
        frame->UpdateCommandActions();  // as the idle pass after each key does
        // An update pass that rebuilt the entries would lose the current item, which would show
        // here as null.
        ASSERT_NE(file->activeAction(), nullptr);
        EXPECT_EQ(file->activeAction()->text().toStdString(), text);
    }
    // From "E&xit" the two presses go to "&3 /x/c.evt" and then to "&2 /x/b.evt", so the entries
    // are reached upwards too.
    QTest::keyClick(file, Qt::Key_Up);
    QTest::keyClick(file, Qt::Key_Up);
    EXPECT_EQ(file->activeAction()->text().toStdString(), "&2 /x/b.evt");
    EXPECT_EQ(Message(), "Open this document");

    // Chosen, it cannot be opened (no document here) and leaves the list; the action stays.
    QPointer<QAction> chosen = file->activeAction();
    QTest::keyClick(file, Qt::Key_Return);
    QCoreApplication::processEvents();
    frame->UpdateCommandActions();
    // A QPointer turns null when its object is deleted, so this tells an action that was kept from
    // one that was made anew.
    ASSERT_FALSE(chosen.isNull());
    QStringList shown;
    for (QAction* a : file->actions()) {
        if (a->isVisible() && !a->isSeparator())
            shown << a->text();
    }
    // With b.evt gone, c.evt moves up from number 3 to number 2. Import and its neighbours are
    // listed although the arrow keys skipped them, because the filter asks for visible items, not
    // enabled ones.
    EXPECT_EQ(shown, (QStringList{"&New\tCtrl+N", "&Open...\tCtrl+O", "&Save\tCtrl+S", "Save &As...",
                                  "&Import...", "&Export to iCalendar...", "&Calendar Server...", "S&ynchronize", "&1 /x/a.evt", "&2 /x/c.evt", "E&xit"}));
}

TEST_F(BarsTest, ScreenshotOfTheFrameWithItsBars) {
    MakeFrame();
    // Read by OnUpdateOptions in the update pass below, so Show All appears checked in the
    // pictures.
    app.nShowAll = 1;
    ShowFrame();
    frame->UpdateCommandActions();
    QCoreApplication::processEvents();
    // mkpath also succeeds when the directory is already there, so repeated runs pass.
    ASSERT_TRUE(QDir().mkpath(YORVEL_SCREENSHOT_DIR));
    EXPECT_TRUE(frame->grab().save(YORVEL_SCREENSHOT_DIR "/frame_with_bars.png"));

    // The key names stand at the right of the items.
    QMenu* options = Popup(1);
    frame->menuBar()->setActiveAction(options->menuAction());
    // The menu is a separate window and not part of the frame's picture, so it is opened and
    // grabbed by itself.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(options));
    EXPECT_TRUE(options->grab().save(YORVEL_SCREENSHOT_DIR "/frame_options_menu.png"));
}
}  // namespace
