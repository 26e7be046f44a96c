// File > Import... and File > Export to iCalendar... worked through the program's window.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include <QMessageBox>
#include <QProgressDialog>

#include "app/terminal/listing.h"
#include "document/eventsdoc.h"
#include "interchange/interchange.h"
#include "model/eventlist.h"
#include "platform/core/file.h"
#include "platform/qt/progresswork.h"
#include "resources/resource.h"
#include "tests/commands/programwindow.h"
#include "tests/support/addressbook.h"

namespace {
using Exchange = ProgramWindowTest;

const std::vector<StoredEvent> kFamily = {{Birthday, 19600603, "Mum"}, {Anniversary, 19900610, "Wedding"}};

// Works on its own copy and orders by type, date and message, so two lists can be compared
// whatever their order. Duplicates are kept, so an event added twice still makes a difference.
std::vector<StoredEvent> Sorted(std::vector<StoredEvent> events) {
    std::sort(events.begin(), events.end(), [](const StoredEvent& a, const StoredEvent& b) {
        return std::tie(a.type, a.dateCode, a.message) < std::tie(b.type, b.dateCode, b.message);
    });
    return events;
}

// Of the 300 contacts 240 have a date and 60 have none, so the two family events grow to 242. The
// second import of the same file must find all 240 there already.
TEST_F(Exchange, ImportAddsAnAddressBookOnceAndSaysWhatItDid) {
    const std::string path = PrepareFile("family.evt", kFamily, "[Event Codes]\nShow All=1\n");
    const GeneratedAddressBook book = MakeAddressBook(300);
    WriteFileText(dir.file("book.vcf"), book.text);
    const QString bookPath = QString::fromStdString(dir.file("book.vcf"));
    ModalDriver driver;
    // Each import takes two answers: the file to read, then OK at the summary.
    driver.ChooseFile(bookPath).Answer(QMessageBox::Ok).ChooseFile(bookPath).Answer(QMessageBox::Ok);

    RunProgram([&] {
        ChooseMenuItem(ID_FILE_IMPORT);
        std::vector<StoredEvent> expected = kFamily;
        for (const auto& e : book.events) expected.push_back({e.type, e.dateCode, e.message});
        EXPECT_EQ(Sorted(Records()), Sorted(expected));
        EXPECT_EQ(Rows().size(), static_cast<int>(expected.size())) << "the list is refreshed";
        EXPECT_TRUE(Doc()->IsModified());

        // Saving clears the modified flag, so after the second import it tells about that import
        // alone.
        Press(Qt::Key_S, Qt::ControlModifier);
        ChooseMenuItem(ID_FILE_IMPORT);
        EXPECT_EQ(Records().size(), expected.size());
        EXPECT_FALSE(Doc()->IsModified()) << "nothing new, nothing to save";
    });

    ASSERT_EQ(driver.seen().size(), 4u);
    const ModalDriver::Seen& dialog = driver.seen()[0];
    EXPECT_EQ(dialog.title, "Import");
    EXPECT_FALSE(dialog.saveDialog);
    EXPECT_EQ(dialog.nameFilters, (QStringList{"Contacts and Calendars (*.vcf;*.vcard;*.ics)", "All Files (*.*)"}));
    const ModalDriver::Seen& first = driver.seen()[1];
    EXPECT_EQ(first.kind, "QMessageBox");
    EXPECT_EQ(first.title, "Yorvel");
    EXPECT_EQ(first.icon, QMessageBox::Information);
    // Every fifth contact has no date. The message names the first ten of the 60 and counts the
    // other 50.
    const QString skipped = " Skipped: No date 4, No date 9, No date 14, No date 19, No date 24, No date 29, "
                                "No date 34, No date 39, No date 44, No date 49 and 50 more.";
    EXPECT_EQ(first.text, "Added 240 events. 60 contacts had no date that could be read." + skipped);
    EXPECT_EQ(driver.seen()[3].text,
              "Added no events. 240 were there already. 60 contacts had no date that could be read." + skipped);
    // The file is loaded into a list of its own, which shows what reached the disk and not what
    // the window holds.
    CEventList saved;
    EXPECT_EQ(LoadEvents(path, saved), std::nullopt);
    EXPECT_EQ(saved.GetCount(), kFamily.size() + book.events.size()) << "Ctrl+S wrote the imported events";
}

// The name ends in .vcf, so it is the content that gets the file refused. The second import is
// cancelled at the file dialog, so three windows are seen: dialog, warning, dialog.
TEST_F(Exchange, ImportOfAFileThatIsNeitherIsOneWarningAndChangesNothing) {
    PrepareFile("family.evt", kFamily);
    WriteFileText(dir.file("notes.vcf"), "Shopping: milk, bread\n");
    ModalDriver driver;
    driver.ChooseFile(QString::fromStdString(dir.file("notes.vcf"))).Answer(QMessageBox::Ok)
        .CancelFileDialog();

    RunProgram([&] {
        ChooseMenuItem(ID_FILE_IMPORT);
        ChooseMenuItem(ID_FILE_IMPORT);  // cancelled
        EXPECT_EQ(Records(), kFamily);
        EXPECT_FALSE(Doc()->IsModified());
    });
    ASSERT_EQ(driver.seen().size(), 3u);
    EXPECT_EQ(driver.seen()[1].icon, QMessageBox::Warning);
    EXPECT_EQ(driver.seen()[1].text.toStdString(),
              dir.file("notes.vcf") + "\nThis file is neither an address book (vCard) nor a calendar (iCalendar).");
}

// A long import, held here until it is cancelled: the progress dialog's Cancel leaves the
// events as they were, with no message after it.
TEST_F(Exchange, ACancelledImportChangesNothing) {
    PrepareFile("family.evt", kFamily);
    WriteFileText(dir.file("book.vcf"), MakeAddressBook(50).text);
    // The prelude holds the work back for as long as progress returns true, that is until Cancel
    // is pressed. Without it fifty contacts could be read before the progress dialog ever came up.
    AfxSetProgressWorkPreludeForTesting([](const AfxProgress& progress) {
        while (progress(0, 1))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
    ModalDriver driver;
    driver.ChooseFile(QString::fromStdString(dir.file("book.vcf"))).Then([](QWidget* w) {
        auto* progress = qobject_cast<QProgressDialog*>(w);
        ASSERT_NE(progress, nullptr);
        EXPECT_EQ(progress->labelText(), "Reading book.vcf...");
        // This is what lets the waiting prelude go on.
        progress->cancel();
    });
    RunProgram([&] {
        ChooseMenuItem(ID_FILE_IMPORT);
        EXPECT_EQ(Records(), kFamily);
        EXPECT_FALSE(Doc()->IsModified());
    });
    // The prelude is set for the whole process, so it is taken out again; a later import would
    // otherwise wait for a cancel.
    AfxSetProgressWorkPreludeForTesting({});
    ASSERT_EQ(driver.seen().size(), 2u) << "no summary after a cancel";
    EXPECT_EQ(driver.seen()[1].title, "Import");
}

// The calendar is checked by reading it back with the importer's own function, so the test fixes
// the events that survive and not the layout of the text.
TEST_F(Exchange, ExportWritesTheEventsAsACalendarThatReadsBackTheSame) {
    PrepareFile("family.evt", kFamily);
    ModalDriver driver;
    driver.ChooseFile(QString::fromStdString(dir.file("family.ics")));

    RunProgram([&] {
        ChooseMenuItem(ID_FILE_EXPORT_ICALENDAR);
        // An export is not a save and leaves the modified flag alone.
        EXPECT_FALSE(Doc()->IsModified());
    });
    ASSERT_EQ(driver.seen().size(), 1u) << "no message after a good export";
    const ModalDriver::Seen& dialog = driver.seen()[0];
    EXPECT_EQ(dialog.title, "Export to iCalendar");
    EXPECT_TRUE(dialog.saveDialog);
    EXPECT_EQ(dialog.text, "family.ics") << "the event file's name, the calendar's extension";
    EXPECT_EQ(dialog.nameFilters, (QStringList{"iCalendar Files (*.ics)", "All Files (*.*)"}));

    const std::string text = ReadFileText(dir.file("family.ics"));
    EXPECT_TRUE(text.starts_with("BEGIN:VCALENDAR\r\n")) << text;
    const interchange::ImportResult back = interchange::ReadContactsOrCalendar(text, kToday);
    std::vector<StoredEvent> read;
    for (const auto& e : back.events) read.push_back({e.type, e.dateCode, e.message});
    // Sorted on both sides, as the order of the events in the calendar does not matter here.
    EXPECT_EQ(Sorted(read), Sorted(kFamily));
}

TEST_F(Exchange, AFailedExportLeavesTheOldCalendarAndSaysWhy) {
    PrepareFile("family.evt", kFamily);
    WriteFileText(dir.file("old.ics"), "the old export");
    ModalDriver driver;
    // The file exists already, so the dialog asks about replacing it before anything is written;
    // the last OK is for the warning.
    driver.ChooseFile(QString::fromStdString(dir.file("old.ics"))).Answer(QMessageBox::Yes).Answer(QMessageBox::Ok);

    RunProgram([&] {
        // Every write fails as on a full disk. The fault is set just before the command and
        // removed right after it, so the files the test writes itself are not affected.
        CFile::SetWriteFaultForTesting([](std::uint64_t, std::size_t) { return ENOSPC; });
        ChooseMenuItem(ID_FILE_EXPORT_ICALENDAR);
        CFile::SetWriteFaultForTesting(nullptr);
    });
    ASSERT_EQ(driver.seen().size(), 3u);
    EXPECT_EQ(driver.seen()[2].icon, QMessageBox::Warning);
    EXPECT_TRUE(driver.seen()[2].text.contains("old.ics")) << driver.seen()[2].text.toStdString();
    // Agreeing to replace the file must not cost the old one when the new one cannot be written.
    EXPECT_EQ(ReadFileText(dir.file("old.ics")), "the old export");
}

}  // namespace
