// The Open and Save As dialogs, driven as a person would: typing a name and pressing Open/Save.
#include <QComboBox>
#include <QLineEdit>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QHeaderView>
#include <QListView>
#include <QStyle>
#include <QTest>
#include <QTreeView>

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/qt/filedialog.h"
#include "platform/core/fwids.h"
#include "tests/support/modaldriver.h"
#include "tests/support/testenv.h"

namespace {
// The pattern is lower case and the extension upper case, so a bare name that is typed must end up
// with .EVT, while the listing tests show that *.evt takes in either case.
constexpr const char* kFilterName = "Events Files (*.evt)";
constexpr const char* kFilterExt = ".EVT";

// One string compares names and their order at once, and a failed check prints it readably.
std::string Joined(const QStringList& list) { return list.join(" | ").toStdString(); }

// gtest makes a new fixture for each test, so home and dir are constructed before the test body
// runs and destroyed after it, dir first.
class FileDialogTest : public ::testing::Test {
protected:
    QString Path(const char* name) const { return QString::fromStdString(dir.file(name)); }

    ScopedUserHome home;
    ScopedTempDir dir;
};

TEST_F(FileDialogTest, OpenLooksAndAddsTheDefaultExtension) {
    // Only a.EVT is on disk while "a" is typed, so IDOK depends on the extension being added
    // before the file is looked for.
    WriteFileText(dir.file("a.EVT"), "");
    CFileDialog dialog(true, kFilterName, kFilterExt);
    ModalDriver driver;
    // DoModal returns only when the dialog closes, so the driver gets its steps beforehand and
    // plays them while the dialog runs.
    driver.ChooseFile(Path("a"));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetPathName(), dir.file("a.EVT"));

    const ModalDriver::Seen& seen = driver.seen().at(0);
    EXPECT_EQ(seen.title, "Open");
    EXPECT_FALSE(seen.saveDialog);
    EXPECT_EQ(seen.text, "");
    EXPECT_EQ(Joined(seen.nameFilters), "Events Files (*.evt) | All Files (*.*)");
    // Qt's suffix carries no leading dot: ".EVT" is handed in and "EVT" arrives.
    EXPECT_EQ(seen.defaultSuffix, "EVT");
}

// The names the dialog lists, once those expected have come in: Qt reads the folder in a
// thread of its own.
QStringList Listed(QWidget* w, const QStringList& expected) {
    auto* view = w->findChild<QListView*>("listView");
    // EXPECT rather than ASSERT, because an ASSERT may only stand in a function that returns void;
    // the null check below does the early return.
    EXPECT_NE(view, nullptr) << "not Qt's own file dialog";
    QStringList names;
    if (!view)
        return names;
    const QDeadlineTimer deadline(5000);
    do {
        // The folder's entries reach the model through the event loop, so without this call the
        // rows would not change while the loop waits. Each pass handles events for 20 ms at most.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        names.clear();
        // The model is a tree of the file system, so rows are counted under the view's root index,
        // which is the folder shown.
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
            names << view->model()->index(row, 0, view->rootIndex()).data().toString();
        // Sorting makes the result independent of the view's order. It is case-sensitive, so
        // README comes before a.EVT, and callers must write their expected lists in that order or
        // the loop runs its full five seconds.
        names.sort();
    } while (names != expected && !deadline.hasExpired());
    // After a timeout this is the last listing read, so the caller's comparison fails and shows
    // what was there.
    return names;
}

TEST_F(FileDialogTest, FiltersListTheTypeInAnyCaseThenEveryFile) {
    for (const char* name : {"a.EVT", "b.evt", "c.Evt", "notes.txt", "README"})
        WriteFileText(dir.file(name), "");
    const QStringList eventFiles{"a.EVT", "b.evt", "c.Evt"};
    const QStringList allFiles{"README", "a.EVT", "b.evt", "c.Evt", "notes.txt"};
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "Open" : "Save As");
        // The proposed path puts the dialog in dir; no file of that name exists, so it is absent
        // from both expected lists.
        CFileDialog dialog(open, kFilterName, kFilterExt, dir.file("Untitled.EVT"));
        // Filled inside the callback while DoModal runs and compared after it, so they must
        // outlive the callback.
        QStringList shownFirst, shownAll;
        ModalDriver driver;
        driver.Then([&](QWidget* w) {
            shownFirst = Listed(w, eventFiles);
            auto* types = w->findChild<QComboBox*>("fileTypeCombo");
            ASSERT_NE(types, nullptr);
            // Index 1 is All Files, the second filter. Setting the index alone does not emit
            // activated(), the signal on which Qt's dialog changes its filter, hence the explicit
            // emit.
            types->setCurrentIndex(1);
            emit types->activated(1);  // as a person choosing it does
            shownAll = Listed(w, allFiles);
            static_cast<QFileDialog*>(w)->reject();
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(Joined(driver.seen().at(0).nameFilters), "Events Files (*.evt) | All Files (*.*)");
        EXPECT_EQ(Joined(shownFirst), Joined(eventFiles));
        EXPECT_EQ(Joined(shownAll), Joined(allFiles)) << "All Files lists a name without a dot too";
    }
}

// The detail view, opened wide enough that a folder's, a small file's and a large file's
// Size, Type and Date texts all show whole, none cut with an ellipsis, in both dialogs.
TEST_F(FileDialogTest, TheDetailViewShowsSizeTypeAndDateWhole) {
    std::filesystem::create_directory(dir.file("Archive"));
    WriteFileText(dir.file("Family.evt"), "x");
    // 999 * 1024 + 1000 is 1,023,976 bytes, about 999.98 KiB: just short of 1 MiB, which gives a
    // long Size text. The file must exist first, as resize_file does not create one.
    std::filesystem::resize_file(dir.file("Family.evt"), 999 * 1024 + 1000);
    WriteFileText(dir.file("Everything.evt"), "");
    // This comes to 1,049,620,480 bytes, about 1001 MiB. It is still below 1 GiB, so the number
    // before the unit has four digits.
    std::filesystem::resize_file(dir.file("Everything.evt"), 1000LL * 1024 * 1024 + 1020 * 1024);  // sparse
    // A type of a long name that no filter foresees, listed under All Files.
    WriteFileText(dir.file("slides.pptx"), "");
    const QStringList names{"Archive", "Everything.evt", "Family.evt", "slides.pptx"};
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "Open" : "Save As");
        CFileDialog dialog(open, kFilterName, kFilterExt, dir.file("Untitled.EVT"));
        ModalDriver driver;
        driver.Then([&](QWidget* w) {
            auto* types = w->findChild<QComboBox*>("fileTypeCombo");
            ASSERT_NE(types, nullptr);
            types->setCurrentIndex(1);
            emit types->activated(1);
            // The widths are only worth measuring once all four entries are in. Listed reads the
            // list view, which shows the same folder as the detail view.
            EXPECT_EQ(Listed(w, names), names);
            QTest::qWait(100);  // the dialog's answer to the listing
            auto* view = w->findChild<QTreeView*>("treeView");
            ASSERT_NE(view, nullptr);
            EXPECT_TRUE(view->isVisible()) << "the detail view";
            const QHeaderView* header = view->header();
            ASSERT_GE(header->count(), 4);
            // The right edge of column 3, the date, must not pass the viewport's width, or the
            // list would have to scroll sideways to show it.
            EXPECT_LE(header->sectionViewportPosition(3) + header->sectionSize(3), view->viewport()->width())
                << "the last column inside the list";
            // An item's text has the style's margin plus one pixel on both sides: a margin of 2
            // gives 2 * (2 + 1) = 6 pixels that the column needs beyond the text.
            const int padding = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
            const QAbstractItemModel* model = view->model();
            for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
                // Column 0, the name, is left out: only Size, Type and Date must show whole.
                for (int column = 1; column <= 3; ++column) {
                    const QString text = model->index(row, column, view->rootIndex()).data().toString();
                    SCOPED_TRACE(text.toStdString());
                    EXPECT_GE(header->sectionSize(column), view->fontMetrics().horizontalAdvance(text) + padding);
                }
            }
            static_cast<QFileDialog*>(w)->reject();
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
}

TEST_F(FileDialogTest, AFilterOfSeveralExtensionsListsThemAllAndAddsNone) {
    for (const char* name : {"a.vcf", "b.VCARD", "c.ics", "d.evt", "contacts"})
        WriteFileText(dir.file(name), "");
    const QStringList listed{"a.vcf", "b.VCARD", "c.ics"};
    // The path ends in a slash, so it gives a folder to list and no file name.
    CFileDialog dialog(true, "Contacts and Calendars (*.vcf;*.vcard;*.ics)", ".vcf;.vcard;.ics", dir.path() + "/");
    QStringList shown;
    ModalDriver driver;
    driver.Then([&](QWidget* w) {
        shown = Listed(w, listed);
        auto* edit = w->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(edit, nullptr);
        edit->setText(Path("contacts"));
        // accept() is protected in QFileDialog but public in QDialog; through the base pointer the
        // virtual call still runs the file dialog's own version.
        static_cast<QDialog*>(w)->accept();
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    const ModalDriver::Seen& seen = driver.seen().at(0);
    EXPECT_EQ(Joined(seen.nameFilters), "Contacts and Calendars (*.vcf;*.vcard;*.ics) | All Files (*.*)");
    // With three extensions no single one can be the default, so the suffix stays empty and
    // "contacts" is not altered.
    EXPECT_EQ(seen.defaultSuffix, "");
    EXPECT_EQ(Joined(shown), Joined(listed));
    EXPECT_EQ(dialog.GetPathName(), dir.file("contacts")) << "a name without an extension is taken as typed";
}

TEST_F(FileDialogTest, OpenKeepsAGivenExtension) {
    WriteFileText(dir.file("b.evt"), "");
    CFileDialog dialog(true, kFilterName, kFilterExt);
    ModalDriver driver;
    // The lower-case extension counts as one already given: neither is .EVT appended nor the case
    // changed.
    driver.ChooseFile(Path("b.evt"));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetPathName(), dir.file("b.evt"));
}

TEST_F(FileDialogTest, OpenRefusesAMissingFile) {
    CFileDialog dialog(true, kFilterName, kFilterExt);
    ModalDriver driver;
    // Closing the message box leads back to the file dialog, which must then be cancelled for
    // DoModal to return. That makes three windows seen: dialog, message, dialog.
    driver.ChooseFile(Path("missing")).Answer(QMessageBox::Ok).CancelFileDialog();
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ASSERT_EQ(driver.seen().size(), 3u);
    EXPECT_EQ(driver.seen()[1].kind, "QMessageBox");
    // The message names missing.EVT although "missing" was typed, so the extension is added before
    // the file is looked for.
    EXPECT_TRUE(driver.seen()[1].text.contains("missing.EVT")) << driver.seen()[1].text.toStdString();
}

TEST_F(FileDialogTest, SaveAsProposesTheNameInItsFolder) {
    struct Case {
        const char* name;
        std::string proposed;
        QString shownName;
        QString shownDir;
    };
    // A bare name leaves the folder to the current directory; a full path is split into its folder
    // and the name shown in the edit field.
    const Case cases[] = {
        {"a new document's name, in the current folder", "Untitled.EVT", "Untitled.EVT", QDir::currentPath()},
        {"the document's path", dir.file("old.EVT"), "old.EVT", QString::fromStdString(dir.path())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFileDialog dialog(false, kFilterName, kFilterExt, c.proposed);
        ModalDriver driver;
        driver.CancelFileDialog();
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        const ModalDriver::Seen& seen = driver.seen().at(0);
        EXPECT_EQ(seen.title, "Save As");
        EXPECT_TRUE(seen.saveDialog);
        EXPECT_EQ(seen.text, c.shownName);
        // Canonical paths resolve symbolic links, so two spellings of one folder compare equal.
        EXPECT_EQ(QDir(seen.directory).canonicalPath(), QDir(c.shownDir).canonicalPath());
        EXPECT_EQ(seen.defaultSuffix, "EVT");
    }
}

TEST_F(FileDialogTest, SaveAsAddsTheExtensionToANewName) {
    CFileDialog dialog(false, kFilterName, kFilterExt, "Untitled.EVT");
    ModalDriver driver;
    // The typed absolute path replaces both the proposed name and the current folder.
    driver.ChooseFile(Path("new"));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetPathName(), dir.file("new.EVT"));
}

TEST_F(FileDialogTest, SaveAsAsksBeforeReplacingAFile) {
    WriteFileText(dir.file("old.EVT"), "x");
    {
        // Each answer gets its own scope with a new dialog and driver, so seen() holds the windows
        // of that run alone.
        CFileDialog dialog(false, kFilterName, kFilterExt, dir.file("old.EVT"));
        ModalDriver driver;
        // No returns to the file dialog, so a cancel must follow; Yes, in the next block, ends the
        // dialog by itself.
        driver.ChooseFile(Path("old.EVT")).Answer(QMessageBox::No).CancelFileDialog();
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_EQ(driver.seen().at(1).kind, "QMessageBox");
    }
    {
        CFileDialog dialog(false, kFilterName, kFilterExt, dir.file("old.EVT"));
        ModalDriver driver;
        driver.ChooseFile(Path("old.EVT")).Answer(QMessageBox::Yes);
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.GetPathName(), dir.file("old.EVT"));
    }
    EXPECT_EQ(ReadFileText(dir.file("old.EVT")), "x") << "the dialog itself writes nothing";
}

TEST_F(FileDialogTest, SaveAsRefusesAMissingFolder) {
    CFileDialog dialog(false, kFilterName, kFilterExt, "Untitled.EVT");
    ModalDriver driver;
    driver.ChooseFile(Path("nowhere/new.EVT")).Answer(QMessageBox::Ok).CancelFileDialog();
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ASSERT_EQ(driver.seen().size(), 3u);
    // This is Qt's own English wording, so the check relies on no translation being loaded.
    EXPECT_TRUE(driver.seen()[1].text.contains("Directory not found")) << driver.seen()[1].text.toStdString();
}
}  // namespace
