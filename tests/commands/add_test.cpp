// Add New Event: the dialog as it opens, what its fields give, and a past alarm.
#include <QString>

#include "document/eventsdoc.h"
#include "platform/core/fwids.h"
#include "ui/mainframe.h"
#include "model/eventlist.h"
#include "resources/resource.h"
#include "tests/commands/programwindow.h"

namespace {
using AddEvent = ProgramWindowTest;

// Looks through the document's list for the first event with exactly this message and gives
// nullptr if there is none. The tests give their events different messages, so the first match is
// the one meant. Read the result before the next command changes the list.
const EventEntry* FindEvent(const CEventsDoc* doc, const std::string& message) {
    for (const EventEntry& entry : *doc->m_pEventList) {
        if (entry.m_strMessage == message)
            return &entry;
    }
    return nullptr;
}

// The answer is queued before the program runs, because Press returns only after the modal dialog
// has closed. No field is touched, so the row shows what the dialog opens with: today, 1 June
// 2024, with 0 in the fourth column.
TEST_F(AddEvent, OKRightAwayAddsABirthdayDatedToday) {
    ModalDriver driver;
    driver.Then([](QWidget* w) { dialog::PressEnter(w); });
    RunProgram([&] {
        Press(Qt::Key_Insert);
        ASSERT_EQ(Rows().size(), 1);
        EXPECT_EQ(RowTexts(0), (QStringList{"Saturday", "June", "01, 2024", "0", ""}));
        // The message was left empty, so the empty string finds the new event.
        const EventEntry* added = FindEvent(Doc(), "");
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->m_nType, Birthday);
        EXPECT_EQ(added->m_nDateCode, kToday);
        EXPECT_TRUE(Doc()->IsModified());
    });
}

// The expected codes are year, month and day as decimal digits: 15 March 1996 is 1996 * 10000 + 3
// * 100 + 15 = 19960315. A day the month lacks is kept as typed, so 30 February 2025 becomes
// 20250230, and as that is still ahead the alarm is kept.
TEST_F(AddEvent, TheFieldsGoThroughMakeDateCode) {
    struct Case {
        const char* name;  // also the message typed
        const char* month;
        const char* day;
        const char* year;
        int type;
        DateCode expected;
    };
    const Case cases[] = {
        {"two-digit year 96", "3", "15", "96", Birthday, 19960315},
        {"month 13 is January", "13", "15", "1996", Anniversary, 19960115},
        {"empty day is the first", "6", "", "1990", AnnualHideYears, 19900601},
        {"empty year is 2000", "7", "4", "", AnnualShowYears, 20000704},
        {"30 February stays", "2", "30", "2025", Alarm, 20250230},
    };
    ModalDriver driver;
    for (const Case& c : cases) {
        // One step is queued for each case in table order, so the nth press of Insert below meets
        // the nth set of values.
        driver.Then([c](QWidget* w) {
            dialog::Retype(w, IDC_MONTH, c.month);
            dialog::Retype(w, IDC_DAY, c.day);
            dialog::Retype(w, IDC_YEAR, c.year);
            dialog::ChooseType(w, c.type);
            dialog::Retype(w, IDC_MESSAGE, c.name);
            dialog::Click(w, IDOK);
        });
    }
    RunProgram([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Press(Qt::Key_Insert);
            // The name was typed as the message, which finds the event wherever it was sorted in
            // among those added before it.
            const EventEntry* added = FindEvent(Doc(), c.name);
            ASSERT_NE(added, nullptr);
            EXPECT_EQ(added->m_nDateCode, c.expected);
            EXPECT_EQ(added->m_nType, c.type);
        }
        EXPECT_EQ(Events().size(), std::size(cases));
    });
    // Only the entry dialogs were seen; a message box about a value would raise the count.
    EXPECT_EQ(driver.seen().size(), std::size(cases)) << "no message about any value";
}

// Nothing is kept and no message box interrupts, but the status bar tells why no row came,
// however the command was given; an alarm still ahead says nothing of the kind.
TEST_F(AddEvent, APastAlarmLeavesNoRowButAnUnsavedDocumentAndAWord) {
    const QString kWhy = "The alarm's day has passed, so it is not kept.";
    // The year is left as the dialog fills it, with today's, so day 31 gives 31 May 2024, one day
    // before today.
    const auto alarmOn = [](const char* day) {
        return [day](QWidget* w) {
            dialog::Retype(w, IDC_MONTH, "5");
            dialog::Retype(w, IDC_DAY, day);
            dialog::ChooseType(w, Alarm);
            dialog::Retype(w, IDC_MESSAGE, "Yesterday");
            dialog::PressEnter(w);
        };
    };
    ModalDriver driver;
    driver.Then(alarmOn("31"));
    driver.Answer(QMessageBox::No);
    driver.Then(alarmOn("31"));
    // 1 June 2025 is still ahead, so this alarm is kept, with the empty message it was given.
    driver.Then([](QWidget* w) {
        dialog::Retype(w, IDC_YEAR, "2025");
        dialog::ChooseType(w, Alarm);
        dialog::PressEnter(w);
    });
    RunProgram([&] {
        Press(Qt::Key_Insert);
        EXPECT_TRUE(Rows().isEmpty());
        EXPECT_TRUE(Events().empty());
        EXPECT_TRUE(Doc()->IsModified());
        EXPECT_EQ(StatusText(), kWhy);
        // The dropped alarm left the document modified, so a new document first asks about saving.
        // The queued No answers that and gives the second try a clean start.
        Press(Qt::Key_N, Qt::ControlModifier);
        EXPECT_FALSE(Doc()->IsModified());

        ChooseMenuItem(ID_OPTIONS_ADD);
        EXPECT_TRUE(Events().empty());
        EXPECT_EQ(StatusText(), kWhy) << "the closing menu must not wipe it";

        // The old text is taken off first, so that Ready at the end shows the kept alarm put up no
        // word of its own.
        Frame()->SetMessageText(AFX_IDS_IDLEMESSAGE);
        Press(Qt::Key_Insert);
        EXPECT_EQ(Events(), std::vector<std::string>{""});
        EXPECT_EQ(StatusText(), "Ready");
    });
    EXPECT_EQ(driver.texts(), (QStringList{"", "Save changes to Untitled?", "", ""})) << "no message box about the alarm";
}
}  // namespace
