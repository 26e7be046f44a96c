// Delete Event: the question, and the selected event gone after OK.
#include <QString>

#include "document/eventsdoc.h"
#include "model/eventlist.h"
#include "resources/resource.h"
#include "tests/commands/programwindow.h"
#include "tests/support/widgetinput.h"

namespace {
using DeleteEvent = ProgramWindowTest;

// Row 1 is Dentist, as the rows follow the coming dates: 3, 5 and 10 June. The rows and the
// document's events are compared separately, so the event must be gone from both.
TEST_F(DeleteEvent, EnterAtTheQuestionDeletesTheSelectedEvent) {
    PrepareFile("family.evt", {{Birthday, 19600603, "Mum"}, {Alarm, 20240605, "Dentist"},
                               {Anniversary, 19900610, "Wedding"}});
    ModalDriver driver;
    // Return goes to the box itself and not to a button, so it is the default button that answers.
    driver.Then([](QWidget* box) { PressKey(box, Qt::Key_Return); });
    RunProgram([&] {
        ClickRow(1);
        Press(Qt::Key_Delete);
        EXPECT_EQ(Rows(), (QStringList{"Mum", "Wedding"}));
        EXPECT_EQ(Events(), (std::vector<std::string>{"Mum", "Wedding"}));
        EXPECT_EQ(SelectedRows(), 0);
        EXPECT_TRUE(Doc()->IsModified());
    });
    // The record of the box is taken by index below, so its presence must be certain first.
    ASSERT_EQ(driver.seen().size(), 1u);
    const ModalDriver::Seen& box = driver.seen()[0];
    EXPECT_EQ(box.kind, "QMessageBox");
    EXPECT_EQ(box.title, "Yorvel");
    EXPECT_EQ(box.text, "About to delete selected event!");
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_EQ(box.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.defaultButton, QMessageBox::Ok);
}
}  // namespace
