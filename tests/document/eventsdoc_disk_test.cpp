// The open event file changed by another program: a save over that version asks first, and an
// unmodified document follows it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <QAbstractButton>
#include <QTest>

#include "model/eventfile.h"
#include "model/eventlist.h"
#include "platform/core/archive.h"
#include "platform/core/fwids.h"
#include "platform/core/recentfilelist.h"
#include "platform/qt/messagebox.h"
#include "tests/document/docfixture.h"

namespace {
using DiskChange = DocumentTest;
using Bytes = std::vector<std::uint8_t>;

// Only a condition that never comes true runs into this; nothing here waits for a set time.
constexpr int kPatienceMsec = 30000;

// Builds a whole event file in memory. Each event gets the same type and date, so two results
// differ only in their messages: {"Mum"} and {"Sis"} give different bytes of the same length,
// which the same-size cases below depend on. The tests use the result both as the other program's
// version and as the bytes expected from a save.
Bytes EventFileBytes(const std::vector<std::string>& messages) {
    CEventList list;
    for (const std::string& message : messages)
        list.AddEvent(Birthday, 19700315, message);
    Bytes bytes;
    CArchive ar(bytes);
    SerializeEventFile(ar, list);
    // The archive buffers what it is given, so it has to be closed before the bytes are complete.
    ar.Close();
    return bytes;
}

// A failed stat is reported through EXPECT because ASSERT cannot be used in a function that
// returns a value; the zeroed struct then yields a time of 0.
timespec ModificationTime(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mtim;
}

void SetModificationTime(const std::string& path, timespec mtime) {
    // The first entry is the access time, which UTIME_OMIT leaves alone; the second is the
    // modification time.
    const timespec times[2] = {{0, UTIME_OMIT}, mtime};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The ways another program puts its version in place. The last two leave all but one of the
// compared properties as they were.
enum class Way { inPlace, inPlaceSameSizeAndSecond, renamedOverWithSameSizeAndTime };

struct WayCase {
    const char* name;
    Way way;
};
constexpr WayCase kWays[] = {
    {"written in place", Way::inPlace},
    {"written in place, same size, only the nanoseconds differ", Way::inPlaceSameSizeAndSecond},
    {"a new file renamed over it, same size and time", Way::renamedOverWithSameSizeAndTime},
};

// Replaces the file at path in one of the three ways. The ASSERTs return from this helper only:
// the test is marked as failed, but its next statement still runs.
void AnotherProgramWrites(const std::string& path, const Bytes& bytes, Way way) {
    // Taken before any write, because the write itself moves the modification time.
    const timespec before = ModificationTime(path);
    switch (way) {
    case Way::inPlace:
        WriteFileBytes(path, bytes);
        break;
    case Way::inPlaceSameSizeAndSecond: {
        ASSERT_EQ(std::filesystem::file_size(path), bytes.size()) << "the case needs a same-size version";
        WriteFileBytes(path, bytes);
        timespec mtime = before;
        // One nanosecond is the smallest step the file time can express, and the seconds must stay
        // equal. 5 becomes 6, but 999999999 becomes 999999998, since 1000000000 is out of range
        // for tv_nsec and utimensat would refuse it.
        mtime.tv_nsec = before.tv_nsec == 999999999 ? before.tv_nsec - 1 : before.tv_nsec + 1;
        SetModificationTime(path, mtime);
        break;
    }
    case Way::renamedOverWithSameSizeAndTime: {
        ASSERT_EQ(std::filesystem::file_size(path), bytes.size()) << "the case needs a same-size version";
        // The new file is made in the same folder, so the rename stays within one file system and
        // swaps it in as a single step. The path then leads to a different inode with the old size
        // and modification time.
        const std::string fresh = path + ".sync-tmp";
        WriteFileBytes(fresh, bytes);
        // The time is set before the rename, so the path does not show the new file with a time of
        // its own even for a moment.
        SetModificationTime(fresh, before);
        std::filesystem::rename(fresh, path);
        break;
    }
    }
}

QString ChangedQuestion(const std::string& path) {
    return QString::fromStdString(path +
                                  " was changed by another program since it was opened. Replace it with the "
                                  "events shown here?");
}

// Each way of writing goes through three saves: one declined, one accepted and one that has
// nothing left to ask about. The document on screen has to survive the refusal, and the file has
// to change only after the Yes.
TEST_F(DiskChange, ASaveOverAnotherProgramsVersionAsksFirst) {
    for (const WayCase& c : kWays) {
        SCOPED_TRACE(c.name);
        // The row before leaves shared.EVT open, and opening the document's own file again only
        // activates it. The reset makes the open below read the newly written file.
        Reset();
        const std::string path = WriteEventFile("shared.EVT", {"Mum"});
        ASSERT_TRUE(app.OpenDocumentFile(path));
        AddEvent("Dad");
        const Bytes theirs = EventFileBytes({"Sis"});  // the same size as ours
        AnotherProgramWrites(path, theirs, c.way);

        {
            ModalDriver driver;
            driver.Answer(QMessageBox::No);
            Frame()->ExecuteCommand(ID_FILE_SAVE);
            // ASSERT rather than EXPECT, since the first element is taken right after it.
            ASSERT_EQ(driver.seen().size(), 1u);
            const ModalDriver::Seen& question = driver.seen()[0];
            EXPECT_EQ(question.text, ChangedQuestion(path));
            EXPECT_EQ(question.buttons, QMessageBox::Yes | QMessageBox::No);
            EXPECT_EQ(question.defaultButton, QMessageBox::No) << "the other version is kept unless asked";
            EXPECT_EQ(ReadFileBytes(path), theirs);
            EXPECT_TRUE(Doc()->IsModified());
            EXPECT_EQ(Events(), (std::vector<std::string>{"Mum", "Dad"}));
        }
        {
            ModalDriver driver;
            driver.Answer(QMessageBox::Yes);
            Frame()->ExecuteCommand(ID_FILE_SAVE);
            // The same question comes again: the No before did not make the other program's
            // version count as known.
            EXPECT_EQ(driver.texts(), QStringList{ChangedQuestion(path)});
            EXPECT_EQ(ReadFileBytes(path), EventFileBytes({"Mum", "Dad"}));
            EXPECT_FALSE(Doc()->IsModified());
        }
        // Our own save is the version we know now: the next one asks nothing.
        AddEvent("Bro");
        ModalDriver none;
        Frame()->ExecuteCommand(ID_FILE_SAVE);
        EXPECT_EQ(ReadFileBytes(path), EventFileBytes({"Mum", "Dad", "Bro"}));
        EXPECT_FALSE(Doc()->IsModified());
    }
}

TEST_F(DiskChange, DecliningTheReplaceAtTheSavePromptKeepsTheWindowOpen) {
    const std::string path = WriteEventFile("shared.EVT", {"Mum"});
    ASSERT_TRUE(app.OpenDocumentFile(path));
    AddEvent("Dad");
    const Bytes theirs = EventFileBytes({"Sis", "Bro"});
    AnotherProgramWrites(path, theirs, Way::inPlace);

    ModalDriver driver;
    // The answers are used in the order the boxes appear: Yes to saving the changes, then No to
    // replacing the other program's version.
    driver.Answer(QMessageBox::Yes).Answer(QMessageBox::No);
    Frame()->close();
    EXPECT_EQ(driver.texts(), (QStringList{SavePrompt("shared.EVT"), ChangedQuestion(path)}));
    ASSERT_NE(Doc(), nullptr) << "a declined save is a failed one: the close does not go on";
    EXPECT_TRUE(Frame()->isVisible());
    EXPECT_TRUE(Doc()->IsModified());
    EXPECT_EQ(Events(), (std::vector<std::string>{"Mum", "Dad"}));
    EXPECT_EQ(ReadFileBytes(path), theirs);
}

TEST_F(DiskChange, SavesThatReplaceNoVersionOfAnotherProgramDoNotAsk) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing; the
        // path is handed in when the row runs.
        void (*spoil)(const std::string& path);
        unsigned command;
        const char* chosen;  // typed into the Save As dialog
    };
    const Case cases[] = {
        {"the file is gone: Save As to its own name", [](const std::string& p) { std::filesystem::remove(p); },
         ID_FILE_SAVE, "shared.EVT"},
        {"Save As to another name",
         [](const std::string& p) { AnotherProgramWrites(p, EventFileBytes({"Sis", "Bro"}), Way::inPlace); },
         ID_FILE_SAVE_AS, "copy.EVT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        const std::string path = WriteEventFile("shared.EVT", {"Mum"});
        std::filesystem::remove(dir.file("copy.EVT"));
        ASSERT_TRUE(app.OpenDocumentFile(path));
        AddEvent("Dad");
        c.spoil(path);
        // In the first row the file is gone by now, so there is nothing to read and nothing to
        // compare afterwards. Only the second row, which saves to copy.EVT, has a file at the old
        // path that must stay untouched.
        const bool hadFile = std::filesystem::exists(path);
        const Bytes before = hadFile ? ReadFileBytes(path) : Bytes{};

        ModalDriver driver;
        driver.ChooseFile(QString::fromStdString(dir.file(c.chosen)));
        Frame()->ExecuteCommand(c.command);
        ASSERT_EQ(driver.seen().size(), 1u) << "only the Save As dialog";
        EXPECT_EQ(ReadFileBytes(dir.file(c.chosen)), EventFileBytes({"Mum", "Dad"}));
        EXPECT_FALSE(Doc()->IsModified());
        if (hadFile && dir.file(c.chosen) != path) {
            EXPECT_EQ(ReadFileBytes(path), before) << "the other program's version stays";
        }
    }
}

TEST_F(DiskChange, AnUnmodifiedDocumentFollowsTheFileOnDisk) {
    const std::string other = WriteEventFile("other.EVT", {"Other"});
    const std::string path = WriteEventFile("synced.EVT", {"Mum"});
    ASSERT_TRUE(app.OpenDocumentFile(other));
    ASSERT_TRUE(app.OpenDocumentFile(path));
    // The list is newest first, so entry 0 is synced.EVT and only other.EVT remains. The document
    // stays open under a name the list no longer holds.
    app.m_pRecentFileList->Remove(0);  // a read that touched the list would put it back
    const std::vector<std::string> recent = RecentFiles();
    // This driver lives to the end of the test, so it covers the save after the loop as well.
    ModalDriver none;  // a change on disk shows no window

    std::vector<std::string> expected{"Mum"};
    for (const WayCase& c : kWays) {
        SCOPED_TRACE(c.name);
        // The message goes to Sis, back to Mum and to Sis again over the three ways. Each version
        // thus differs from the one shown, or the wait below would be met before anything was
        // read.
        expected.back() = expected.back() == "Mum" ? "Sis" : "Mum";  // keeps the size for every way
        AnotherProgramWrites(path, EventFileBytes(expected), c.way);
        // qWaitFor runs the event loop while it waits, which gives the notice of the change a
        // chance to arrive. It returns as soon as the events match, and false if the time runs
        // out.
        EXPECT_TRUE(QTest::qWaitFor([&] { return Events() == expected; }, kPatienceMsec));
        EXPECT_EQ(View()->m_rows, expected);
        EXPECT_FALSE(Doc()->IsModified());
        EXPECT_EQ(Doc()->GetPathName(), path);
        EXPECT_EQ(Doc()->GetTitle(), "synced.EVT");
        EXPECT_EQ(RecentFiles(), recent);
    }
    // The version read is the one we know: a save asks nothing.
    AddEvent("Dad");
    Frame()->ExecuteCommand(ID_FILE_SAVE);
    EXPECT_FALSE(Doc()->IsModified());
    // The loop ended on Sis, so the file must now hold Sis and Dad.
    expected.push_back("Dad");
    EXPECT_EQ(ReadFileBytes(path), EventFileBytes(expected));
}

// A version put in place while the open reads the file, before its watch begins, is the one
// shown in the end; so is one written in place at that moment.
TEST_F(DiskChange, AVersionPutInPlaceDuringTheOpenIsShown) {
    for (const WayCase& c : kWays) {
        SCOPED_TRACE(c.name);
        Reset();
        const std::string path = WriteEventFile("synced.EVT", {"Mum"});
        bool replaced = false;
        // The callback runs inside the open, each time the view is refreshed. It waits for the
        // refresh that shows Mum and swaps the file at that point; the flag keeps it to one swap
        // for each row.
        View()->m_onRefresh = [&] {
            // The rows of the read are taken; the file is still open, not yet watched.
            if (!replaced && View()->m_rows == std::vector<std::string>{"Mum"}) {
                replaced = true;
                AnotherProgramWrites(path, EventFileBytes({"Sis"}), c.way);
            }
        };
        ModalDriver none;
        ASSERT_TRUE(app.OpenDocumentFile(path));
        // The callback refers to locals of this loop pass, so it is taken off before they go out
        // of scope.
        View()->m_onRefresh = nullptr;
        // Without this a callback that did not fire would show up below only as a wait that timed
        // out.
        ASSERT_TRUE(replaced);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Events() == std::vector<std::string>{"Sis"}; }, 5000));
        EXPECT_EQ(View()->m_rows, std::vector<std::string>{"Sis"});
        EXPECT_FALSE(Doc()->IsModified());
        EXPECT_EQ(Doc()->GetPathName(), path);
    }
}

// Each row makes a change on disk that must not reach the document: either the document has
// changes of its own, or there is no complete event file to read. A good version written
// afterwards shows that a refused read does not stop later ones.
TEST_F(DiskChange, WhatAChangeOnDiskLeavesAlone) {
    struct Case {
        const char* name;
        bool modified;          // the document had changes of its own
        void (*change)(const std::string& path);
    };
    const Case cases[] = {
        {"a modified document", true,
         [](const std::string& p) { AnotherProgramWrites(p, EventFileBytes({"Sis"}), Way::inPlace); }},
        {"a version cut off inside a record", false,
         [](const std::string& p) {
             Bytes cut = EventFileBytes({"Sis", "Bro"});
             // Two bytes less leaves the first record whole and the last one unfinished, so a read
             // that kept what it had got so far would show Sis.
             cut.resize(cut.size() - 2);
             WriteFileBytes(p, cut);
         }},
        {"a file cut to nothing by a writer that has just begun", false,
         [](const std::string& p) { WriteFileBytes(p, {}); }},
        {"a file of another format", false, [](const std::string& p) { WriteFileText(p, "not an event file"); }},
        {"the file is gone", false, [](const std::string& p) { std::filesystem::remove(p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        const std::string path = WriteEventFile("synced.EVT", {"Mum"});
        ASSERT_TRUE(app.OpenDocumentFile(path));
        if (c.modified)
            AddEvent("Dad");
        // Copied after the optional AddEvent, so the modified row compares against Mum and Dad and
        // the others against Mum alone.
        const std::vector<std::string> events = Events();
        const std::vector<std::string> rows = View()->m_rows;
        ModalDriver none;  // nothing is said about a change nobody asked to read
        c.change(path);
        // The check is called directly, so the result does not hang on when a notice of the change
        // arrives.
        Doc()->CheckFileOnDisk();
        EXPECT_EQ(Events(), events);
        EXPECT_EQ(View()->m_rows, rows);
        EXPECT_EQ(Doc()->IsModified(), c.modified);
        EXPECT_EQ(Doc()->GetPathName(), path);
        EXPECT_EQ(Doc()->GetTitle(), "synced.EVT");

        // A good version later is read as usual, unless the document has changes of its own.
        WriteFileBytes(path, EventFileBytes({"Sis", "Bro"}));
        Doc()->CheckFileOnDisk();
        EXPECT_EQ(Events(), (c.modified ? events : std::vector<std::string>{"Sis", "Bro"}));
    }
}

TEST_F(DiskChange, OurOwnSaveIsNotReadAgain) {
    const std::string path = WriteEventFile("synced.EVT", {"Mum"});
    ASSERT_TRUE(app.OpenDocumentFile(path));
    AddEvent("Dad");
    Frame()->ExecuteCommand(ID_FILE_SAVE);
    ASSERT_FALSE(Doc()->IsModified());
    EXPECT_FALSE(Doc()->IsChangedOnDisk());
    // Counted after the save, so that refreshes caused by the edit or the save itself do not
    // matter.
    const int refreshes = View()->m_nRefreshes;
    Doc()->CheckFileOnDisk();
    EXPECT_EQ(View()->m_nRefreshes, refreshes) << "nothing was read";
}

TEST_F(DiskChange, AChangeWhileADialogIsOpenIsReadWhenItCloses) {
    const std::string path = WriteEventFile("synced.EVT", {"Mum"});
    ASSERT_TRUE(app.OpenDocumentFile(path));
    AnotherProgramWrites(path, EventFileBytes({"Sis", "Bro"}), Way::inPlace);

    std::vector<std::string> duringDialog;
    ModalDriver driver;
    // This step runs while the message box is open. It asks for the check at once, keeps a copy of
    // the events for the comparison afterwards, and clicks Ok, because AfxMessageBox returns only
    // when the box is closed.
    driver.Then([&](QWidget* box) {
        Doc()->CheckFileOnDisk();
        duringDialog = Events();
        static_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
    });
    AfxMessageBox("A dialog over the window");
    EXPECT_EQ(duringDialog, std::vector<std::string>{"Mum"}) << "a dialog may hold a record of the list";
    // Nothing here calls the check again: the change held back during the dialog has to be picked
    // up from the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Events() == std::vector<std::string>{"Sis", "Bro"}; }, kPatienceMsec));
}
}  // namespace
