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
#include "ui/eventsview.h"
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

// Edit and Delete follow the selection at once, with no update pass in between: how the row is
// chosen (or not), then every way of giving each command. Without a row every way does nothing
// and opens nothing; with one each way runs, and a double-click on a row edits that row.
TEST_F(CommandSurface, EditAndDeleteFollowTheSelection) {
    struct Case {
        const char* name;
        std::function<void(CommandSurface&)> choose;  // from a list just refreshed
        const char* selected;                          // null: no row is selected after it
        bool opensEdit = false;                        // the choosing itself edits the row
    };
    const Case kCases[] = {
        {"nothing chosen", [](CommandSurface&) {}, nullptr},
        {"a click on a row", [](CommandSurface& t) { t.ClickRow(1); }, "Dentist"},
        {"the Down key", [](CommandSurface& t) { t.Press(Qt::Key_Down); }, "Mum"},
        {"a refresh after a click",
         [](CommandSurface& t) {
             t.ClickRow(0);
             t.View()->RefreshList();
         },
         nullptr},
        {"a click on a list with no rows",
         [](CommandSurface& t) {
             t.App()->m_nWarningDays = 1;  // before every next occurrence
             t.View()->RefreshList();
             ASSERT_EQ(t.Rows(), QStringList());
             QTest::mouseClick(t.List()->viewport(), Qt::LeftButton, {}, t.List()->viewport()->rect().center());
         },
         nullptr},
        {"a double-click below the rows",
         [](CommandSurface& t) {
             t.ClickRow(0);
             t.DoubleClickBelowRows();
         },
         nullptr},
        {"a double-click on a row",
         [](CommandSurface& t) {
             t.ClickRow(0);
             t.DoubleClickRow(2);
         },
         "Wedding", true},
    };
    const std::vector<Way> ways = EditAndDeleteWays();
    PrepareFile("family.evt", kEvents);
    ModalDriver driver;  // a window nobody expects fails the test
    QStringList edited;  // the message each Edit Event dialog showed
    for (const Case& c : kCases) {
        // Each way runs on a row chosen again, and a double-click opens its own Edit each time.
        const int perChoice = c.opensEdit ? 1 : 0;
        const int windows = c.selected ? perChoice + static_cast<int>(ways.size()) * (1 + perChoice) : 0;
        for (int i = 0; i < windows; ++i) {
            driver.Then([&](QWidget* w) {
                if (w->windowTitle() == "Edit Event")
                    edited << dialog::ReadEntry(w).message;
                PressKey(w, Qt::Key_Escape);
            });
        }
    }
    RunProgram([&] {
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.name);
            const auto chooseAfresh = [&] {
                CloseMenus();  // a disabled item chosen leaves its menu open
                App()->m_nWarningDays = 30;
                View()->RefreshList();
                ASSERT_EQ(SelectedRows(), 0);
                c.choose(*this);
            };
            const std::size_t before = driver.seen().size();
            edited.clear();
            chooseAfresh();
            if (c.opensEdit) {
                ASSERT_EQ(driver.seen().size(), before + 1);
                EXPECT_EQ(driver.seen().back().title, "Edit Event");
                EXPECT_EQ(edited, QStringList{c.selected});
            } else {
                EXPECT_EQ(driver.seen().size(), before) << "choosing opens nothing";
            }
            EXPECT_EQ(SelectedRows(), c.selected ? 1 : 0);
            const EventEntry* selected = View()->GetSelectedEvent();
            if (c.selected) {
                ASSERT_NE(selected, nullptr);
                EXPECT_EQ(selected->m_strMessage, c.selected) << "the selected record";
            } else {
                EXPECT_EQ(selected, nullptr);
            }
            for (const unsigned nID : {ID_OPTIONS_EDIT, ID_OPTIONS_DELETE}) {
                SCOPED_TRACE(nID);
                EXPECT_EQ(Command(nID)->isEnabled(), c.selected != nullptr);
                EXPECT_EQ(ToolButtonStyle(nID) == TBBS_DISABLED, c.selected == nullptr);
            }
            for (const Way& way : ways) {
                SCOPED_TRACE(way.name);
                chooseAfresh();
                const std::size_t seen = driver.seen().size();
                way.give(*this);  // with no pass of the event loop in between
                if (!c.selected) {
                    EXPECT_EQ(driver.seen().size(), seen) << "nothing opens without a row";
                    EXPECT_FALSE(Doc()->IsModified());
                    continue;
                }
                ASSERT_EQ(driver.seen().size(), seen + 1) << "the command did not run";
                if (way.nID == ID_OPTIONS_EDIT)
                    EXPECT_EQ(driver.seen().back().title, "Edit Event");
                else
                    EXPECT_EQ(driver.seen().back().text, "About to delete selected event!");
            }
            App()->m_nWarningDays = 30;
            View()->RefreshList();
            EXPECT_EQ(Rows(), kRows) << "nothing was changed";
            EXPECT_FALSE(Doc()->IsModified());
        }
    });
    EXPECT_TRUE(driver.finished());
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
