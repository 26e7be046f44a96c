// Set Warning Days and Show All Events: the listing follows at once, the document stays
// saved, the settings file keeps the values for the next start.
#include <QAction>
#include <QString>
#include <QTest>
#include <QToolButton>

#include "document/eventsdoc.h"
#include "model/eventlist.h"
#include "platform/qt/toolbar.h"
#include "resources/resource.h"
#include "tests/commands/programwindow.h"

namespace {
using ListingSettings = ProgramWindowTest;

// Today, in 2, 4, 9 and 207 days.
const std::vector<StoredEvent> kEvents = {
    {Birthday, 20000601, "Today"},   {Birthday, 19600603, "Mum"},       {Alarm, 20240605, "Dentist"},
    {Anniversary, 19900610, "Wedding"}, {AnnualHideYears, 19801225, "Christmas"},
};
// File order is also the order of the next occurrence, so each shorter listing expected below is
// the beginning of this one.
const QStringList kAll = {"Today", "Mum", "Dentist", "Wedding", "Christmas"};

TEST_F(ListingSettings, WarningDaysApplyAtOnceWhateverTheNumber) {
    struct Case {
        const char* typed;
        // What the dialog offers on opening: the value left by the case before, or 30 for the
        // first. The cases therefore depend on their order.
        const char* shownBefore;
        QStringList rows;
    };
    // The limit is inclusive: 9 lists Wedding, exactly 9 days away, and 0 still lists today's
    // event. A negative number lists nothing, not even today. Text that is no number counts as 0,
    // as the next case's dialog shows.
    const Case cases[] = {
        {"7", "30", {"Today", "Mum", "Dentist"}},
        {"0", "7", {"Today"}},
        {"-5", "0", {}},
        {"abc", "-5", {"Today"}},
        {"9", "0", {"Today", "Mum", "Dentist", "Wedding"}},
    };
    PrepareFile("family.evt", kEvents);
    ModalDriver driver;
    std::vector<QString> shown;
    for (const Case& c : cases) {
        // One answer is queued for each case, in case order; each adds one entry to shown.
        driver.Then([&shown, c](QWidget* w) {
            shown.push_back(dialog::FieldText(w, IDC_WARNING_DAYS));
            dialog::Retype(w, IDC_WARNING_DAYS, c.typed);
            dialog::PressEnter(w);
        });
    }
    RunProgram([&] {
        EXPECT_EQ(Rows(), (QStringList{"Today", "Mum", "Dentist", "Wedding"})) << "30 days on a first run";
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(c.typed);
            Press(Qt::Key_D, Qt::ControlModifier);
            // Stops the session before shown[i] could be read past its end when the dialog did not
            // open.
            ASSERT_EQ(shown.size(), i + 1);
            EXPECT_EQ(shown[i], c.shownBefore);
            EXPECT_EQ(Rows(), c.rows);
            EXPECT_FALSE(Doc()->IsModified());
        }
    });
    EXPECT_EQ(driver.seen()[0].title, "Number of Warning Days");
    // 9 is the last case's value; the run below starts from it with no further setting.
    EXPECT_NE(ProfileText().find("[Event Codes]\nWarning Days=9\nShow All=0\n"), std::string::npos) << ProfileText();

    RunProgram([&] { EXPECT_EQ(Rows(), (QStringList{"Today", "Mum", "Dentist", "Wedding"})); });
}

TEST_F(ListingSettings, ShowAllSwitchesFromTheKeyTheToolbarAndTheMenu) {
    struct Case {
        const char* name;
        std::function<void(ProgramWindowTest&)> give;
    };
    // Each way is given twice, on and then off, so every case starts from the same listing and
    // proves both directions.
    const Case cases[] = {
        {"Ctrl+A", [](ProgramWindowTest& t) { t.Press(Qt::Key_A, Qt::ControlModifier); }},
        {"toolbar", [](ProgramWindowTest& t) { QTest::mouseClick(t.ToolButton(ID_OPTIONS_SHOWALL), Qt::LeftButton); }},
        {"menu", [](ProgramWindowTest& t) { t.ChooseMenuItem(ID_OPTIONS_SHOWALL); }},
    };
    // Seven days hide Wedding and Christmas, so the switch makes a visible difference. Show All is
    // left out of the file and starts as off.
    PrepareFile("family.evt", kEvents, "[Event Codes]\nWarning Days=7\n");
    ModalDriver driver;
    RunProgram([&] {
        const QStringList week = {"Today", "Mum", "Dentist"};
        ASSERT_EQ(Rows(), week);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            c.give(*this);
            QCoreApplication::processEvents();
            EXPECT_EQ(Rows(), kAll);
            EXPECT_EQ(App()->m_bShowAll, 1);
            EXPECT_TRUE(Command(ID_OPTIONS_SHOWALL)->isChecked()) << "the menu's check mark";
            EXPECT_EQ(ToolButtonStyle(ID_OPTIONS_SHOWALL), TBBS_CHECKED);
            c.give(*this);
            QCoreApplication::processEvents();
            EXPECT_EQ(Rows(), week);
            EXPECT_EQ(App()->m_bShowAll, 0);
            EXPECT_FALSE(Command(ID_OPTIONS_SHOWALL)->isChecked());
            EXPECT_EQ(ToolButtonStyle(ID_OPTIONS_SHOWALL), 0u);
            EXPECT_FALSE(Doc()->IsModified());
        }
        // The loop ends with the setting off, so one more switch leaves it on.
        cases[0].give(*this);  // left on, for the next start
    });
    EXPECT_NE(ProfileText().find("Show All=1\n"), std::string::npos) << ProfileText();
    RunProgram([&] { EXPECT_EQ(Rows(), kAll); });
}

// Only the settings file can hold other values than 0 and 1.
TEST_F(ListingSettings, AStoredShowAllOfAnotherValue) {
    struct Case {
        int stored;
        unsigned button;  // the toolbar button's look
    };
    // Any of these values lists everything and checks the menu item, but the button looks
    // different: 2 gives the indeterminate look, 5 and -1 a plain one.
    for (const Case c : {Case{2, TBBS_INDETERMINATE}, Case{5, 0u}, Case{-1, 0u}}) {
        SCOPED_TRACE(c.stored);
        // Written anew for each value, because the run before switched the setting to 0 and saves
        // its settings at the end.
        PrepareFile("family.evt", kEvents, "[Event Codes]\nWarning Days=7\nShow All=" + std::to_string(c.stored) + "\n");
        RunProgram([&] {
            EXPECT_EQ(Rows(), kAll);
            EXPECT_TRUE(Command(ID_OPTIONS_SHOWALL)->isChecked()) << "the menu's check mark";
            EXPECT_EQ(ToolButtonStyle(ID_OPTIONS_SHOWALL), c.button);
            // One switch goes from any non-zero value straight to 0, not to 1, and menu, button
            // and listing agree again.
            Press(Qt::Key_A, Qt::ControlModifier);
            QCoreApplication::processEvents();
            EXPECT_EQ(App()->m_bShowAll, 0);
            EXPECT_EQ(Rows(), (QStringList{"Today", "Mum", "Dentist"}));
            EXPECT_FALSE(Command(ID_OPTIONS_SHOWALL)->isChecked());
            EXPECT_EQ(ToolButtonStyle(ID_OPTIONS_SHOWALL), 0u);
        });
    }
}
}  // namespace
