// The Open and Save As dialogs, driven as a person would: typing a name and pressing Open/Save.
#include <QDir>

#include <gtest/gtest.h>

#include "platform/qt/filedialog.h"
#include "platform/core/fwids.h"
#include "tests/support/modaldriver.h"
#include "tests/support/testenv.h"

namespace {
constexpr const char* kFilterName = "Events Files (*.evt)";
constexpr const char* kFilterExt = ".EVT";

TEST(FileDialog, TypeFilterMatchesBothLetterCases) {
    EXPECT_EQ(CFileDialog::TypeFilter("Events Files (*.evt)", ".EVT"), "Events Files (*.evt *.EVT)");
    EXPECT_EQ(CFileDialog::TypeFilter("Notes", "txt"), "Notes (*.txt *.TXT)");
    EXPECT_EQ(CFileDialog::TypeFilter("Pictures (*.123)", ".123"), "Pictures (*.123)");
}

class FileDialogTest : public ::testing::Test {
protected:
    QString Path(const char* name) const { return QString::fromStdString(dir.file(name)); }

    ScopedUserHome home;
    ScopedTempDir dir;
};

TEST_F(FileDialogTest, OpenLooksAndAddsTheDefaultExtension) {
    WriteFileText(dir.file("a.EVT"), "");
    CFileDialog dialog(true, kFilterName, kFilterExt);
    ModalDriver driver;
    driver.ChooseFile(Path("a"));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetPathName(), dir.file("a.EVT"));

    const ModalDriver::Seen& seen = driver.seen().at(0);
    EXPECT_EQ(seen.title, "Open");
    EXPECT_FALSE(seen.saveDialog);
    EXPECT_EQ(seen.text, "");
    EXPECT_EQ(seen.nameFilters, (QStringList{"Events Files (*.evt *.EVT)", "All Files (*)"}));
    EXPECT_EQ(seen.defaultSuffix, "EVT");
}

TEST_F(FileDialogTest, OpenKeepsAGivenExtension) {
    WriteFileText(dir.file("b.evt"), "");
    CFileDialog dialog(true, kFilterName, kFilterExt);
    ModalDriver driver;
    driver.ChooseFile(Path("b.evt"));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetPathName(), dir.file("b.evt"));
}

TEST_F(FileDialogTest, OpenRefusesAMissingFile) {
    CFileDialog dialog(true, kFilterName, kFilterExt);
    ModalDriver driver;
    driver.ChooseFile(Path("missing")).Answer(QMessageBox::Ok).CancelFileDialog();
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ASSERT_EQ(driver.seen().size(), 3u);
    EXPECT_EQ(driver.seen()[1].kind, "QMessageBox");
    EXPECT_TRUE(driver.seen()[1].text.contains("missing.EVT")) << driver.seen()[1].text.toStdString();
}

TEST_F(FileDialogTest, SaveAsProposesTheNameInItsFolder) {
    struct Case {
        const char* name;
        std::string proposed;
        QString shownName;
        QString shownDir;
    };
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
        EXPECT_EQ(QDir(seen.directory).canonicalPath(), QDir(c.shownDir).canonicalPath());
        EXPECT_EQ(seen.defaultSuffix, "EVT");
    }
}

TEST_F(FileDialogTest, SaveAsAddsTheExtensionToANewName) {
    CFileDialog dialog(false, kFilterName, kFilterExt, "Untitled.EVT");
    ModalDriver driver;
    driver.ChooseFile(Path("new"));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetPathName(), dir.file("new.EVT"));
}

TEST_F(FileDialogTest, SaveAsAsksBeforeReplacingAFile) {
    WriteFileText(dir.file("old.EVT"), "x");
    {
        CFileDialog dialog(false, kFilterName, kFilterExt, dir.file("old.EVT"));
        ModalDriver driver;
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
    EXPECT_TRUE(driver.seen()[1].text.contains("Directory not found")) << driver.seen()[1].text.toStdString();
}
}  // namespace
