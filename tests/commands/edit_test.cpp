// Edit Event: the event's own date in the dialog, the record re-added on OK, its bytes kept
// when nothing was changed.
#include <QLineEdit>
#include <QString>

#include "document/eventsdoc.h"
#include "model/eventlist.h"
#include "resources/resource.h"
#include "tests/commands/programwindow.h"
#include "tests/support/widgetinput.h"

namespace {
using EditEvent = ProgramWindowTest;

// The dialog's contents are copied into shown while it is open and compared after Press has
// returned, when the dialog is gone.
TEST_F(EditEvent, OpensWithTheEventsOwnDateAndTakesTheChanges) {
    PrepareFile("family.evt", {{Birthday, 19600603, "Mum"}, {Anniversary, 19900610, "Wedding"}});
    ModalDriver driver;
    dialog::EntryShown shown;
    driver.Then([&](QWidget* w) {
        shown = dialog::ReadEntry(w);
        dialog::Retype(w, IDC_DAY, "2");
        dialog::Retype(w, IDC_MESSAGE, "Our wedding");
        dialog::PressEnter(w);
    });
    RunProgram([&] {
        ASSERT_EQ(Rows(), (QStringList{"Mum", "Wedding"}));
        ClickRow(1);
        Press(Qt::Key_E, Qt::ControlModifier);
        EXPECT_EQ(shown.caption, "Edit Event");
        EXPECT_EQ(shown.month, "6");
        EXPECT_EQ(shown.day, "10");
        EXPECT_EQ(shown.year, "1990") << "the year of the wedding, not of its next anniversary";
        EXPECT_EQ(shown.typeText, "Anniversay");
        EXPECT_EQ(shown.message, "Wedding");

        EXPECT_EQ(Rows(), (QStringList{"Our wedding", "Mum"})) << "sorted in afresh";
        // Moved from 10 to 2 June, the wedding now comes before Mum on the 3rd. The row shows the
        // coming date, and 34 is 2024 - 1990.
        EXPECT_EQ(RowTexts(0), (QStringList{"Sunday", "June", "02, 2024", "34", "Our wedding"}));
        EXPECT_EQ(Doc()->m_pEventList->GetCount(), 2u) << "the old record is gone";
        // The document's list is in the new order too, and the type was carried over though only
        // day and message were typed.
        EXPECT_EQ(Doc()->m_pEventList->begin()->m_nType, Anniversary);
        EXPECT_EQ(SelectedRows(), 0);
        EXPECT_TRUE(Doc()->IsModified());
    });
}

// OK takes the event out and adds it again even when nothing was changed. Ann and Bob both fall on
// 3 June, so Ann goes in after Bob but stays before Cy on the 5th, and the document counts as
// modified.
TEST_F(EditEvent, OKWithoutAChangeMovesTheEventBehindItsEquals) {
    PrepareFile("family.evt", {{Birthday, 19700603, "Ann"}, {AnnualHideYears, 19750603, "Bob"},
                               {Birthday, 19800605, "Cy"}});
    ModalDriver driver;
    driver.Then([](QWidget* w) { dialog::PressEnter(w); });
    RunProgram([&] {
        ASSERT_EQ(Rows(), (QStringList{"Ann", "Bob", "Cy"}));
        ClickRow(0);
        Press(Qt::Key_E, Qt::ControlModifier);
        EXPECT_EQ(Rows(), (QStringList{"Bob", "Ann", "Cy"}));
        EXPECT_EQ(Events(), (std::vector<std::string>{"Bob", "Ann", "Cy"}));
        EXPECT_TRUE(Doc()->IsModified());
    });
}

// The year stays 2024, so the new date is 31 May, the day before today. The old record is removed
// and the changed one is not kept, so the alarm is gone altogether.
TEST_F(EditEvent, AnAlarmMovedIntoThePastLeavesTheList) {
    PrepareFile("family.evt", {{Birthday, 19600603, "Mum"}, {Alarm, 20240605, "Dentist"}});
    ModalDriver driver;
    driver.Then([](QWidget* w) {
        dialog::Retype(w, IDC_MONTH, "5");
        dialog::Retype(w, IDC_DAY, "31");
        dialog::PressEnter(w);
    });
    RunProgram([&] {
        ASSERT_EQ(Rows(), (QStringList{"Mum", "Dentist"}));
        ClickRow(1);
        Press(Qt::Key_E, Qt::ControlModifier);
        EXPECT_EQ(Rows(), QStringList{"Mum"});
        EXPECT_EQ(Events(), std::vector<std::string>{"Mum"});
        EXPECT_TRUE(Doc()->IsModified());
        EXPECT_EQ(StatusText(), "The alarm's day has passed, so it is not kept.");
    });
    EXPECT_EQ(driver.seen().size(), 1u) << "no message about it";
}

// A message from an old file, in Windows-1252, and an event type the dialog shows: OK without
// touching anything re-adds the same event, and saving writes the file it came from again.
TEST_F(EditEvent, OKWithoutAChangeKeepsTypeAndMessageByteForByte) {
    // In Windows-1252 the byte e9 is é and 80 is the euro sign. The space before the 5 is needed:
    // a hex escape takes in all hex digits that follow it.
    const std::string file = PrepareFile("old.evt", {{AnnualShowYears, 19900605, "Caf\xe9 \x80 5"}});
    const std::vector<std::uint8_t> before = ReadFileBytes(file);
    ModalDriver driver;
    dialog::EntryShown shown;
    driver.Then([&](QWidget* w) {
        shown = dialog::ReadEntry(w);
        dialog::PressEnter(w);
    });
    RunProgram([&] {
        // The row shows the message converted to Unicode, while the event further down must still
        // hold the two old bytes.
        ASSERT_EQ(Rows(), QStringList{QString::fromUtf8("Caf\u00e9 \u20ac 5")});
        DoubleClickRow(0);
        EXPECT_EQ(shown.typeText, "Annual Event (Show Years)");
        EXPECT_EQ(shown.message, QString::fromUtf8("Caf\u00e9 \u20ac 5"));
        ASSERT_EQ(Events(), std::vector<std::string>{"Caf\xe9 \x80 5"});
        EXPECT_EQ(Doc()->m_pEventList->begin()->m_nType, AnnualShowYears);
        EXPECT_TRUE(Doc()->IsModified());
        // The file is written only here, so the comparison at the end covers the whole way from
        // reading through the dialog to saving.
        Press(Qt::Key_S, Qt::ControlModifier);
        EXPECT_FALSE(Doc()->IsModified());
    });
    EXPECT_EQ(driver.seen().size(), 1u) << "saved to its own file, no Save As";
    EXPECT_EQ(ReadFileBytes(file), before);
}
// Longer than a line edit takes by default (32,767 characters): touched and put back as it
// was, the message comes back whole.
TEST_F(EditEvent, AVeryLongMessageComesBackWhole) {
    const std::string message(40000, 'm');
    PrepareFile("long.evt", {{Birthday, 19600603, message}});
    ModalDriver driver;
    int shownLength = 0;
    // Typing a letter and taking it back makes this an edited field with the old text, which a
    // mere OK would not.
    driver.Then([&](QWidget* w) {
        QLineEdit* edit = dialog::Edit(w, IDC_MESSAGE);
        shownLength = static_cast<int>(edit->text().size());
        // Moves the cursor to the end without selecting; over a selection the letter would replace
        // the text.
        edit->end(false);
        TypeText(edit, "x");
        PressKey(edit, Qt::Key_Backspace);
        dialog::PressEnter(w);
    });
    RunProgram([&] {
        DoubleClickRow(0);
        EXPECT_EQ(shownLength, 40000);
        ASSERT_EQ(Events().size(), 1u);
        EXPECT_EQ(Events()[0], message);
    });
}
}  // namespace
