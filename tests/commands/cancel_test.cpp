// Cancel, Esc or the close box in any of the commands' windows changes nothing: not the
// events, not the rows or their selection, not the modified flag, not the settings.
#include <functional>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include "document/eventsdoc.h"
#include "model/eventlist.h"
#include "resources/resource.h"
#include "tests/commands/programwindow.h"
#include "tests/support/widgetinput.h"

namespace {
using CancelCommand = ProgramWindowTest;

// Everything a person may have changed in the entry dialog before giving up.
void ChangeEveryEntryField(QWidget* w) {
    // Every value differs from those of the events below, so a change that got through would show
    // in the rows or the records.
    dialog::Retype(w, IDC_MONTH, "3");
    dialog::Retype(w, IDC_DAY, "");
    dialog::Retype(w, IDC_YEAR, "1999");
    dialog::ChooseType(w, AnnualShowYears);
    dialog::Retype(w, IDC_MESSAGE, "changed");
}

// No case may change anything, so one picture of the rows and records, taken before the first,
// serves for all of them. A case that let a change through would make the later ones fail as well.
TEST_F(CancelCommand, ChangesNothing) {
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        std::function<void(QWidget*)> act;
    };
    // Wraps a way of closing so that the fields are changed first; a cancel with nothing typed
    // would prove little. The closing action is captured by value because the step runs later.
    const auto entry = [](std::function<void(QWidget*)> close) {
        return [close](QWidget* w) {
            ChangeEveryEntryField(w);
            close(w);
        };
    };
    // The 7 typed here differs from the 30 in force, so a setting kept by mistake is noticed.
    const auto days = [](std::function<void(QWidget*)> close) {
        return [close](QWidget* w) {
            dialog::Retype(w, IDC_WARNING_DAYS, "7");
            close(w);
        };
    };
    const auto cancel = [](QWidget* w) { dialog::Click(w, IDCANCEL); };
    const auto esc = [](QWidget* w) { dialog::PressEscape(w); };
    const auto closeBox = [](QWidget* w) { w->close(); };
    const Case cases[] = {
        {"Add, Cancel", Qt::Key_Insert, Qt::NoModifier, entry(cancel)},
        {"Add, Esc", Qt::Key_Insert, Qt::NoModifier, entry(esc)},
        {"Add, close box", Qt::Key_Insert, Qt::NoModifier, entry(closeBox)},
        {"Edit, Cancel", Qt::Key_E, Qt::ControlModifier, entry(cancel)},
        {"Edit, Esc", Qt::Key_E, Qt::ControlModifier, entry(esc)},
        {"Edit, close box", Qt::Key_E, Qt::ControlModifier, entry(closeBox)},
        {"Delete, Cancel", Qt::Key_Delete, Qt::NoModifier, [](QWidget* box) {
             // A failed ASSERT leaves this lambda only, before the cast below is reached.
             ASSERT_NE(qobject_cast<QMessageBox*>(box), nullptr);
             static_cast<QMessageBox*>(box)->button(QMessageBox::Cancel)->click();
         }},
        {"Delete, Esc", Qt::Key_Delete, Qt::NoModifier, [](QWidget* box) { PressKey(box, Qt::Key_Escape); }},
        {"Warning Days, Cancel", Qt::Key_D, Qt::ControlModifier, days(cancel)},
        {"Warning Days, Esc", Qt::Key_D, Qt::ControlModifier, days(esc)},
    };
    PrepareFile("family.evt", {{Birthday, 19600603, "Mum"}, {Alarm, 20240605, "Dentist"},
                               {Anniversary, 19900610, "Wedding"}});
    ModalDriver driver;
    // The steps are queued in table order, which the loop below follows with its keys.
    for (const Case& c : cases)
        driver.Then(c.act);
    RunProgram([&] {
        const QStringList rows = Rows();
        const std::vector<StoredEvent> records = Records();
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(c.name);
            // Edit and Delete work on the selected row, so it is selected anew for each case.
            ClickRow(1);
            Press(c.key, c.modifiers);
            // The count grows by exactly one each time: a command that did not open, or a second
            // question, fails here.
            EXPECT_EQ(driver.seen().size(), i + 1) << "the command's window came up";
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
            EXPECT_EQ(Rows(), rows);
            EXPECT_EQ(Records(), records);
            EXPECT_EQ(SelectedRows(), 1) << "the view was not rebuilt";
            EXPECT_FALSE(Doc()->IsModified());
            EXPECT_EQ(App()->m_nWarningDays, 30);
        }
    });
}
}  // namespace
