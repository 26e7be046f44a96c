// The command surface around the list: Edit and Delete follow the selection at once, a
// double-click edits the row under it, every refresh leaves no row selected, and the main
// window takes no command while one of the commands' windows is open.
#include <functional>

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include "document/eventsdoc.h"
#include "model/eventlist.h"
#include "platform/qt/toolbar.h"
#include "resources/resource.h"
#include "tests/commands/programwindow.h"
#include "tests/support/widgetinput.h"

namespace {
using CommandSurface = ProgramWindowTest;

const std::vector<StoredEvent> kEvents = {
    {Birthday, 19600603, "Mum"}, {Alarm, 20240605, "Dentist"}, {Anniversary, 19900610, "Wedding"}};
const QStringList kRows = {"Mum", "Dentist", "Wedding"};

struct Way {
    const char* name;
    unsigned nID;
    std::function<void(ProgramWindowTest&)> give;
};

// Each way a person gives Edit Event or Delete Event.
std::vector<Way> EditAndDeleteWays() {
    return {
        {"Ctrl+E", ID_OPTIONS_EDIT, [](ProgramWindowTest& t) { t.Press(Qt::Key_E, Qt::ControlModifier); }},
        {"Del", ID_OPTIONS_DELETE, [](ProgramWindowTest& t) { t.Press(Qt::Key_Delete); }},
        {"Edit button", ID_OPTIONS_EDIT,
         [](ProgramWindowTest& t) { QTest::mouseClick(t.ToolButton(ID_OPTIONS_EDIT), Qt::LeftButton); }},
        {"Delete button", ID_OPTIONS_DELETE,
         [](ProgramWindowTest& t) { QTest::mouseClick(t.ToolButton(ID_OPTIONS_DELETE), Qt::LeftButton); }},
        {"Edit menu item", ID_OPTIONS_EDIT, [](ProgramWindowTest& t) { t.ChooseMenuItem(ID_OPTIONS_EDIT); }},
        {"Delete menu item", ID_OPTIONS_DELETE, [](ProgramWindowTest& t) { t.ChooseMenuItem(ID_OPTIONS_DELETE); }},
    };
}

TEST_F(CommandSurface, EditAndDeleteDoNothingWithoutASelectedRow) {
    PrepareFile("family.evt", kEvents);
    ModalDriver driver;  // any window that comes up fails the test
    RunProgram([&] {
        ASSERT_EQ(SelectedRows(), 0);
        for (const Way& way : EditAndDeleteWays()) {
            SCOPED_TRACE(way.name);
            EXPECT_FALSE(Command(way.nID)->isEnabled());
            EXPECT_EQ(ToolButtonStyle(way.nID), TBBS_DISABLED);
            way.give(*this);
            EXPECT_EQ(Rows(), kRows);
            EXPECT_FALSE(Doc()->IsModified());
        }
    });
    EXPECT_TRUE(driver.seen().empty());
}

TEST_F(CommandSurface, ARowChosenEnablesEditAndDeleteAtOnce) {
    PrepareFile("family.evt", kEvents);
    const std::vector<Way> ways = EditAndDeleteWays();
    ModalDriver driver;
    for (std::size_t i = 0; i <= ways.size(); ++i)
        driver.Then([](QWidget* w) { PressKey(w, Qt::Key_Escape); });
    RunProgram([&] {
        // A row chosen with the arrow keys counts as well.
        Press(Qt::Key_Down);
        ASSERT_EQ(SelectedRows(), 1);
        Press(Qt::Key_Delete);
        ASSERT_EQ(driver.seen().size(), 1u) << "Delete did not run";
        for (std::size_t i = 0; i < ways.size(); ++i) {
            SCOPED_TRACE(ways[i].name);
            ClickRow(static_cast<int>(i % 3));
            ways[i].give(*this);  // with no pass of the event loop in between
            ASSERT_EQ(driver.seen().size(), i + 2) << "the command did not run";
            if (ways[i].nID == ID_OPTIONS_EDIT)
                EXPECT_EQ(driver.seen().back().title, "Edit Event");
            else
                EXPECT_EQ(driver.seen().back().text, "About to delete selected event!");
        }
    });
}

TEST_F(CommandSurface, ADoubleClickEditsTheRowUnderIt) {
    PrepareFile("family.evt", kEvents);
    ModalDriver driver;
    QString message;
    driver.Then([&](QWidget* w) {
        message = dialog::ReadEntry(w).message;
        dialog::Click(w, IDCANCEL);
    });
    RunProgram([&] {
        ClickRow(0);
        DoubleClickRow(2);
        EXPECT_EQ(message, "Wedding");
        ASSERT_EQ(driver.seen().size(), 1u);
        EXPECT_EQ(driver.seen()[0].title, "Edit Event");

        DoubleClickBelowRows();
        EXPECT_EQ(driver.seen().size(), 1u) << "nothing opens below the last row";
        EXPECT_EQ(SelectedRows(), 0);
        EXPECT_FALSE(Command(ID_OPTIONS_EDIT)->isEnabled());
    });
}

TEST_F(CommandSurface, EveryRefreshLeavesNoRowSelected) {
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool opensWindow;
    };
    const Case cases[] = {
        {"Add New Event", Qt::Key_Insert, Qt::NoModifier, true},
        {"Edit Event", Qt::Key_E, Qt::ControlModifier, true},
        {"Delete Event", Qt::Key_Delete, Qt::NoModifier, true},
        {"Set Warning Days", Qt::Key_D, Qt::ControlModifier, true},
        {"Show All Events", Qt::Key_A, Qt::ControlModifier, false},
    };
    PrepareFile("family.evt", kEvents);
    ModalDriver driver;
    for (const Case& c : cases) {
        if (c.opensWindow)
            driver.Then([](QWidget* w) { PressKey(w, Qt::Key_Return); });
    }
    RunProgram([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            ClickRow(0);
            ASSERT_EQ(SelectedRows(), 1);
            Press(c.key, c.modifiers);
            EXPECT_EQ(SelectedRows(), 0);
            EXPECT_FALSE(Command(ID_OPTIONS_EDIT)->isEnabled());
            EXPECT_FALSE(Command(ID_OPTIONS_DELETE)->isEnabled());
            const std::size_t seen = driver.seen().size();
            Press(Qt::Key_Delete);
            EXPECT_EQ(driver.seen().size(), seen) << "Delete finds no row";
        }
    });
}

// Whatever reaches the main window while a dialog or the question is open: its keys, its
// toolbar, or its menu items triggered from outside it (a desktop's global menu).
TEST_F(CommandSurface, TheMainWindowTakesNoCommandWhileAWindowOfACommandIsOpen) {
    PrepareFile("family.evt", kEvents);
    ModalDriver driver;
    const auto tryEverything = [this](QWidget*) {
        QTest::keyClick(List(), Qt::Key_Insert);
        QTest::keyClick(List(), Qt::Key_A, Qt::ControlModifier);
        QTest::mouseClick(ToolButton(ID_OPTIONS_SHOWALL), Qt::LeftButton);
        QTest::mouseClick(ToolButton(ID_OPTIONS_ADD), Qt::LeftButton);
        for (const unsigned nID : {ID_OPTIONS_ADD, ID_OPTIONS_DELETE, ID_OPTIONS_EDIT, ID_OPTIONS_WARNINGDAYS,
                                   ID_OPTIONS_SHOWALL, ID_FILE_NEW})
            Command(nID)->trigger();
        QCoreApplication::processEvents();
    };
    driver.Then([&](QWidget* w) {
        tryEverything(w);
        dialog::Click(w, IDCANCEL);
    });
    driver.Then([&](QWidget* box) {
        tryEverything(box);
        static_cast<QMessageBox*>(box)->button(QMessageBox::Cancel)->click();
    });
    RunProgram([&] {
        ClickRow(1);
        Press(Qt::Key_E, Qt::ControlModifier);
        ClickRow(1);
        Press(Qt::Key_Delete);
        QCoreApplication::processEvents();
        EXPECT_EQ(App()->m_bShowAll, 0);
        EXPECT_FALSE(Command(ID_OPTIONS_SHOWALL)->isChecked()) << "the clicked button is released again";
        EXPECT_EQ(Rows(), kRows);
        EXPECT_FALSE(Doc()->IsModified());
    });
    ASSERT_EQ(driver.seen().size(), 2u) << "no window opened over the first";
    EXPECT_EQ(driver.seen()[0].title, "Edit Event");
    EXPECT_EQ(driver.seen()[1].text, "About to delete selected event!");
}
}  // namespace
