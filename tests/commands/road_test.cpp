// One event on its way from the Insert key to the saved file and back at the next start.
#include <QApplication>
#include <QTreeView>

#include "document/eventsdoc.h"
#include "model/eventlist.h"
#include "resources/resource.h"
#include "tests/commands/programwindow.h"
#include "ui/mainframe.h"

namespace {
using Road = ProgramWindowTest;

// Lowest byte first: 19600603 is 0x012B14DB and becomes DB 14 2B 01. The unsigned parameter keeps
// the shifts well defined for negative values, which the callers cast.
void AppendInt32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The file as the format lays it out: header, marker, count, then type, date and message.
std::vector<std::uint8_t> OneEventFile(std::int32_t type, DateCode date, const std::string& message) {
    const std::string header = "Yorvel for Win95 v2.0";
    // A single length byte goes before the text, here 21.
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(header.size())};
    bytes.insert(bytes.end(), header.begin(), header.end());
    bytes.push_back(26);
    AppendInt32(bytes, 1);
    AppendInt32(bytes, static_cast<std::uint32_t>(type));
    AppendInt32(bytes, static_cast<std::uint32_t>(date));
    // Counts UTF-8 bytes, not characters: the message in the test below has 10 characters and 13
    // bytes. One byte holds lengths up to 255.
    bytes.push_back(static_cast<std::uint8_t>(message.size()));
    bytes.insert(bytes.end(), message.begin(), message.end());
    return bytes;
}

TEST_F(Road, FromInsertToTheSavedFileAndBackAtTheNextStart) {
    const std::string file = dir.file("family.evt");
    const QString typed = QString::fromUtf8("Mum \u2615 Caf\u00e9");
    const std::string stored = "Mum \xe2\x98\x95 Caf\xc3\xa9";  // as typed, in UTF-8

    ModalDriver driver;
    dialog::EntryShown shown;
    // Answers are queued before the run because Press does not return until the dialog has closed.
    // The fields are read before they are retyped, so the session can check the defaults
    // afterwards.
    driver.Then([&](QWidget* w) {
        shown = dialog::ReadEntry(w);
        // The month is left at its default of 6, so the entry becomes 3 June 1960.
        dialog::Retype(w, IDC_DAY, "3");
        dialog::Retype(w, IDC_YEAR, "1960");
        dialog::Retype(w, IDC_MESSAGE, typed);
        dialog::PressEnter(w);
    });
    // The second answer is for the file dialog that Ctrl+S opens, as the new document has no path
    // yet.
    driver.ChooseFile(QString::fromStdString(file));
    const int code = RunProgram([&] {
        EXPECT_EQ(QApplication::focusWidget(), List()) << "keys go to the list";
        EXPECT_TRUE(Rows().isEmpty());
        Press(Qt::Key_Insert);
        EXPECT_EQ(shown.caption, "Add New Event");
        EXPECT_EQ(shown.month, "6");
        EXPECT_EQ(shown.day, "1");
        EXPECT_EQ(shown.year, "2024");
        EXPECT_EQ(shown.typeText, "Birthday");
        EXPECT_EQ(shown.message, "");
        EXPECT_TRUE(shown.focusOnMonth);

        // The row shows the next occurrence, not the stored date: 3 June 2024 is a Monday, and
        // 2024 - 1960 gives 64.
        EXPECT_EQ(RowTexts(0), (QStringList{"Monday", "June", "03, 2024", "64", typed}));
        EXPECT_EQ(Rows().size(), 1);
        EXPECT_EQ(SelectedRows(), 0);
        EXPECT_EQ(Events(), std::vector<std::string>{stored});
        EXPECT_TRUE(Doc()->IsModified());

        Press(Qt::Key_S, Qt::ControlModifier);
        EXPECT_FALSE(Doc()->IsModified());
        EXPECT_EQ(ReadFileBytes(file), OneEventFile(Birthday, 19600603, stored));
        // The document was just saved, so the exit asks nothing and the driver sees two windows in
        // all.
        ChooseMenuItem(ID_APP_EXIT);
    });
    EXPECT_EQ(code, 0);
    ASSERT_EQ(driver.seen().size(), 2u) << "no save prompt at the exit";
    EXPECT_TRUE(driver.seen()[1].saveDialog);
    const std::string settings = ProfileText();
    EXPECT_NE(settings.find("[Recent File List]\nFile1=" + file + "\n"), std::string::npos) << settings;

    // Nothing is prepared in between: this run finds the file through the settings the first one
    // left.
    RunProgram([&] {
        EXPECT_EQ(Rows(), QStringList{typed});
        EXPECT_EQ(Events(), std::vector<std::string>{stored});
        EXPECT_FALSE(Doc()->IsModified());
        EXPECT_EQ(Doc()->GetPathName(), file);
    });
    EXPECT_EQ(ReadFileBytes(file), OneEventFile(Birthday, 19600603, stored)) << "reading changes nothing";
}
}  // namespace
