// File New and the opens of the events document: the save prompt, the failures and what each
// leaves behind.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "model/eventlist.h"
#include "platform/qt/doctemplate.h"
#include "platform/core/fwids.h"
#include "resources/resource.h"
#include "tests/document/docfixture.h"

namespace {
using Open = DocumentTest;

TEST_F(Open, ReadsTheFileAndRebuildsTheRows) {
    const std::string path = WriteEventFile("family.EVT", {"Mum", "Dad"});
    // The view may have been refreshed before this point, so only the increase counts.
    const int refreshes = View()->m_nRefreshes;
    // The open returns the document that already exists: it is reused and filled again, not
    // replaced.
    ASSERT_EQ(app.OpenDocumentFile(path), Doc());

    EXPECT_EQ(Events(), (std::vector<std::string>{"Mum", "Dad"}));
    EXPECT_EQ(View()->m_rows, Events());
    EXPECT_GT(View()->m_nRefreshes, refreshes);
    EXPECT_TRUE(View()->m_bModifiedAtRefresh) << "the flag is set while the file is read";
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_EQ(Doc()->GetTitle(), "family.EVT");
    EXPECT_EQ(Doc()->GetPathName(), path);
    EXPECT_EQ(RecentFiles(), std::vector<std::string>{path});
}

// Three is expected alone after the second open, so events of the first file must be gone before
// the second is read. File New must clear the view's rows as well as the list, and drop the name
// and path.
TEST_F(Open, FileNewAndEveryOpenStartFromAnEmptyList) {
    const std::string first = WriteEventFile("first.EVT", {"One", "Two"});
    const std::string second = WriteEventFile("second.EVT", {"Three"});
    ASSERT_TRUE(app.OpenDocumentFile(first));
    ASSERT_TRUE(app.OpenDocumentFile(second));
    EXPECT_EQ(Events(), std::vector<std::string>{"Three"});
    EXPECT_EQ(View()->m_rows, Events());

    app.OnFileNew();
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(View()->m_rows.empty()) << "the rows are rebuilt after File New";
    EXPECT_EQ(Doc()->GetTitle(), "Untitled");
    EXPECT_EQ(Doc()->GetPathName(), "");
}

TEST_F(Open, AnEmptyFileOpensWithoutAMessage) {
    // An event is put in first, so that the empty list at the end proves the open cleared it.
    Reset({"Old"});
    const std::string path = dir.file("blank.EVT");
    WriteFileText(path, "");
    ModalDriver driver;  // no step: any message fails the test
    ASSERT_TRUE(app.OpenDocumentFile(path));
    EXPECT_EQ(Doc()->GetTitle(), "blank.EVT");
    EXPECT_EQ(Doc()->GetPathName(), path);
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(RecentFiles(), std::vector<std::string>{path});
}

// Answering No gives leave to drop the changes, but they are dropped only once a file can be read.
// As the missing file fails before that, the events, the modified flag, the name and the recent
// list all stay.
TEST_F(Open, FailureBeforeReadingLeavesTheDocumentAsItWas) {
    const std::string own = WriteEventFile("own.EVT", {"Mine"});
    ASSERT_TRUE(app.OpenDocumentFile(own));
    AddEvent("Unsaved");
    const std::string missing = dir.file("missing.EVT");

    ModalDriver driver;
    driver.Answer(QMessageBox::No).Answer(QMessageBox::Ok);
    EXPECT_EQ(app.OpenDocumentFile(missing), nullptr);
    // The order matters: the save prompt comes before the file is looked for.
    EXPECT_EQ(driver.texts(), (QStringList{SavePrompt("own.EVT"), QString::fromStdString(missing + " was not found.")}));
    EXPECT_EQ(Doc()->GetTitle(), "own.EVT");
    EXPECT_EQ(Doc()->GetPathName(), own);
    EXPECT_TRUE(Doc()->IsModified());
    EXPECT_EQ(Events(), (std::vector<std::string>{"Mine", "Unsaved"}));
    EXPECT_EQ(RecentFiles(), std::vector<std::string>{own});
}

// The window's message names what the name leads to; a FIFO nobody writes does not hang it.
TEST_F(Open, ANameThatIsNoFileSaysWhatItIs) {
    const std::string own = WriteEventFile("own.EVT", {"Mine"});
    ASSERT_TRUE(app.OpenDocumentFile(own));
    const std::string folder = dir.file("folder.EVT"), pipe = dir.file("pipe.EVT"), loop = dir.file("loop.EVT");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The link's target is its own name, looked up in its own folder, so following it goes round
    // in a circle and ends in an error.
    ASSERT_EQ(::symlink("loop.EVT", loop.c_str()), 0);
    struct Case { std::string path, text; };
    const Case cases[] = {
        {folder, folder + " is a folder, not a file."},
        {pipe, pipe + " is not a regular file."},
        {"/dev/null", "/dev/null is a device, not a file."},
        {loop, loop + " is a link that loops."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ModalDriver driver;
        // One answer is enough because own.EVT is unmodified, so no save prompt comes before the
        // message.
        driver.Answer(QMessageBox::Ok);
        EXPECT_EQ(app.OpenDocumentFile(c.path), nullptr);
        EXPECT_EQ(driver.texts().join("\n").toStdString(), c.text);
        EXPECT_EQ(Doc()->GetPathName(), own);
        EXPECT_EQ(Events(), std::vector<std::string>{"Mine"});
        EXPECT_EQ(RecentFiles(), std::vector<std::string>{own});
    }
}

// Another process holds the file open for writing: an exclusive lock on it.
class ExclusiveLockHolder {
public:
    // Forks a child that takes the lock and keeps it. Two pipes keep the processes in step: the
    // child sends one byte on the first when its attempt is over, and the constructor waits for
    // that byte, so locked() is settled when it returns. The child then blocks on the second pipe
    // until the destructor closes the other end. A process of its own is used so that the lock
    // belongs to an open file the test process does not share.
    explicit ExclusiveLockHolder(const std::string& path) {
        int ready[2], release[2];
        if (pipe(ready) != 0 || pipe(release) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            close(release[1]);  // so the parent closing its end is seen as the end of the pipe
            const int fd = ::open(path.c_str(), O_RDWR);
            // LOCK_EX without LOCK_NB waits for the lock, so 'n' stands for an error and not for a
            // lock held by someone else.
            char c = flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
            (void)!write(ready[1], &c, 1);
            (void)!read(release[0], &c, 1);
            // _exit ends the child without running the exit handlers and static destructors it
            // inherited from the test program. Its descriptors close with it, which gives up the
            // lock.
            _exit(0);
        }
        char c = 'n';
        (void)!read(ready[0], &c, 1);
        m_bLocked = c == 'y';
        // Only this end stays open in the parent; closing it is the signal to let go.
        m_release = release[1];
        close(ready[0]);
        close(ready[1]);
        close(release[0]);
    }
    ~ExclusiveLockHolder() {
        if (m_pid <= 0)
            return;
        // The close must come first: the child leaves its read only when this end is gone, so
        // waiting before closing would block forever. The waitpid also collects the child, so that
        // none is left as a zombie.
        close(m_release);
        waitpid(m_pid, nullptr, 0);
    }
    bool locked() const { return m_bLocked; }

private:
    // Stays at -1 if the pipes cannot be made, and the destructor then has nothing to close or
    // wait for.
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_bLocked = false;
};

TEST_F(Open, FileHeldForWritingElsewhereIsASharingViolation) {
    // The document is modified, so the save prompt comes first and the sharing message is the
    // second box.
    Reset({"Kept"}, true);
    const std::string path = WriteEventFile("busy.EVT", {"Other"});
    ExclusiveLockHolder holder(path);
    ASSERT_TRUE(holder.locked());

    ModalDriver driver;
    driver.Answer(QMessageBox::No).Answer(QMessageBox::Ok);
    EXPECT_EQ(app.OpenDocumentFile(path), nullptr);
    ASSERT_EQ(driver.seen().size(), 2u);
    EXPECT_EQ(driver.seen()[1].text, QString::fromStdString("A sharing violation occurred while accessing " + path + "."));
    EXPECT_EQ(driver.seen()[1].title, "Yorvel");
    EXPECT_EQ(driver.seen()[1].icon, QMessageBox::Warning);
    EXPECT_EQ(Doc()->GetTitle(), "Untitled");
    EXPECT_EQ(Doc()->GetPathName(), "");
    EXPECT_TRUE(Doc()->IsModified());
    EXPECT_EQ(Events(), std::vector<std::string>{"Kept"});
}

// Unlike a failure before reading, these come when the old contents are already gone. The document
// therefore ends up as a new one, without name, path or events, and not as own.EVT with half of
// another file in it.
TEST_F(Open, FailuresWhileReadingResetTheDocument) {
    struct Case {
        const char* name;
        const char* fixture;
        const char* message;
    };
    const Case cases[] = {
        {"file cut inside a record", "cut_in_record.evt", "Unexpected file format."},
        {"header of another format", "header_wrong_case.evt", "This file format is not supported"},
        {"marker of another format", "marker_1b.evt", "This file format is not supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row before left the document untitled, so opening own.EVT really reads it again and
        // gives the next failure something to clear.
        const std::string own = WriteEventFile("own.EVT", {"Mine"});
        ASSERT_TRUE(app.OpenDocumentFile(own));
        const std::string path = CopyFixture(c.fixture, "bad.EVT");

        ModalDriver driver;
        driver.Answer(QMessageBox::Ok);
        EXPECT_EQ(app.OpenDocumentFile(path), nullptr);
        EXPECT_EQ(driver.texts(), QStringList{c.message});
        EXPECT_EQ(Doc()->GetTitle(), "Untitled");
        EXPECT_EQ(Doc()->GetPathName(), "");
        EXPECT_FALSE(Doc()->IsModified());
        EXPECT_TRUE(Events().empty()) << "nothing of a failed read stays in the list";
        EXPECT_TRUE(View()->m_rows.empty());
        EXPECT_EQ(RecentFiles(), std::vector<std::string>{own}) << "the bad file does not join the list";
    }
}

// After the failed read the document must not remember the path. If it did, this save would write
// an event file over a file of another format; instead it asks for a name and the bytes stay
// equal.
TEST_F(Open, SaveAfterAFileOfAnotherFormatAsksForAName) {
    const std::string path = CopyFixture("header_wrong_case.evt", "other.EVT");
    const auto before = ReadFileBytes(path);
    {
        ModalDriver driver;
        driver.Answer(QMessageBox::Ok);
        EXPECT_EQ(app.OpenDocumentFile(path), nullptr);
    }
    AddEvent("New");
    // Cancelling the dialog keeps the test to the question of which dialog comes and what name it
    // proposes.
    ModalDriver driver;
    driver.CancelFileDialog();
    Frame()->ExecuteCommand(ID_FILE_SAVE);
    ASSERT_EQ(driver.seen().size(), 1u);
    EXPECT_EQ(driver.seen()[0].kind, "QFileDialog");
    EXPECT_EQ(driver.seen()[0].text, "Untitled.EVT");
    EXPECT_EQ(ReadFileBytes(path), before);
}

TEST_F(Open, TheDocumentsOwnFileIsOnlyActivated) {
    const std::string own = WriteEventFile("Own.EVT", {"Mine"});
    ASSERT_TRUE(app.OpenDocumentFile(own));
    AddEvent("Unsaved");
    const int refreshes = View()->m_nRefreshes;

    const std::string link = dir.file("link.EVT");
    std::filesystem::create_symlink(own, link);
    // Three spellings lead to the same file: the plain path, the path in quotes as a command line
    // may give it, and a symbolic link. The stored path stays the one the file was opened by.
    for (const std::string& name : {own, "\"" + own + "\"", link}) {
        SCOPED_TRACE(name);
        ModalDriver driver;  // no prompt
        EXPECT_EQ(app.OpenDocumentFile(name), Doc());
        EXPECT_TRUE(Doc()->IsModified());
        EXPECT_EQ(View()->m_nRefreshes, refreshes) << "nothing is read";
        EXPECT_EQ(Doc()->GetPathName(), own);
    }
}

// Needs a file system that tells letter cases apart; on another one the second write would replace
// the first file.
TEST_F(Open, ANameInAnotherLetterCaseIsAnotherFile) {
    const std::string upper = WriteEventFile("A.EVT", {"Upper"});
    const std::string lower = WriteEventFile("a.EVT", {"Lower"});
    ASSERT_TRUE(app.OpenDocumentFile(upper));
    ASSERT_TRUE(app.OpenDocumentFile(lower));
    EXPECT_EQ(Events(), std::vector<std::string>{"Lower"});
    EXPECT_EQ(Doc()->GetPathName(), lower);
    EXPECT_EQ(RecentFiles(), (std::vector<std::string>{lower, upper}));
}

TEST_F(Open, SavePromptAnswers) {
    enum class Op { fileNew, open, close };
    struct Case {
        const char* name;
        Op op;
        QMessageBox::StandardButton answer;
        bool goesOn;   // the operation went ahead
        bool written;  // the changes reached the file
    };
    // The rows of each operation stand in the order Cancel, No, Yes for a reason. After Cancel,
    // own.EVT is still open with its changes, and opening it again only activates it; the No row
    // drops those changes. The Yes row thus starts from a file freshly read, and exactly one
    // Unsaved is written.
    const Case cases[] = {
        {"File New, Cancel", Op::fileNew, QMessageBox::Cancel, false, false},
        {"File New, No", Op::fileNew, QMessageBox::No, true, false},
        {"File New, Yes", Op::fileNew, QMessageBox::Yes, true, true},
        {"open, Cancel", Op::open, QMessageBox::Cancel, false, false},
        {"open, No", Op::open, QMessageBox::No, true, false},
        {"open, Yes", Op::open, QMessageBox::Yes, true, true},
        {"close, Cancel", Op::close, QMessageBox::Cancel, false, false},
        {"close, No", Op::close, QMessageBox::No, true, false},
        {"close, Yes", Op::close, QMessageBox::Yes, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are written anew for each row, because a Yes row leaves the added event in
        // own.EVT.
        const std::string own = WriteEventFile("own.EVT", {"Saved"});
        const std::string other = WriteEventFile("other.EVT", {"Other"});
        ASSERT_TRUE(app.OpenDocumentFile(own));
        AddEvent("Unsaved");

        ModalDriver driver;
        driver.Answer(c.answer);
        switch (c.op) {
        case Op::fileNew: app.OnFileNew(); break;
        case Op::open: app.OpenDocumentFile(other); break;
        case Op::close: Frame()->close(); break;
        }
        ASSERT_EQ(driver.seen().size(), 1u);
        const ModalDriver::Seen& prompt = driver.seen()[0];
        EXPECT_EQ(prompt.text, SavePrompt("own.EVT"));
        EXPECT_EQ(prompt.title, "Yorvel");
        EXPECT_EQ(prompt.icon, QMessageBox::Warning);
        EXPECT_EQ(prompt.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);

        {
            ModalDriver none;
            // A second document, used without a window, reads the file back. It shows what has
            // reached the disk, whatever the application's own document holds by now.
            CEventsDoc probe;
            ASSERT_TRUE(probe.OnOpenDocument(own));
            std::vector<std::string> messages;
            for (const EventEntry& e : *probe.m_pEventList)
                messages.emplace_back(e.m_strMessage);
            EXPECT_EQ(messages, c.written ? (std::vector<std::string>{"Saved", "Unsaved"})
                                          : std::vector<std::string>{"Saved"});
        }

        // Only the Cancel rows stop here: the document, its changes and its window must be as they
        // were before the operation.
        if (!c.goesOn) {
            ASSERT_NE(Doc(), nullptr);
            EXPECT_EQ(Doc()->GetPathName(), own);
            EXPECT_TRUE(Doc()->IsModified());
            EXPECT_EQ(Events(), (std::vector<std::string>{"Saved", "Unsaved"}));
            EXPECT_TRUE(Frame()->isVisible());
            continue;
        }
        switch (c.op) {
        case Op::fileNew:
            EXPECT_EQ(Doc()->GetTitle(), "Untitled");
            EXPECT_TRUE(Events().empty());
            break;
        case Op::open:
            EXPECT_EQ(Doc()->GetPathName(), other);
            EXPECT_EQ(Events(), std::vector<std::string>{"Other"});
            break;
        case Op::close:
            EXPECT_EQ(Doc(), nullptr) << "the document goes with its window";
            EXPECT_EQ(app.m_pMainWnd, nullptr);
            // Deletions posted with deleteLater are normally carried out by the event loop, which
            // does not run here. They are sent by hand so that they are done before the next
            // window is created.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            app.OnFileNew();  // a fresh document and window for the next row
            ASSERT_NE(Doc(), nullptr);
            break;
        }
    }
}

// A document without a path cannot simply be saved, so Yes leads on to the Save As dialog. The
// open depends on how that ends: a cancelled dialog counts as a save that did not happen.
TEST_F(Open, YesForANewDocumentRunsSaveAs) {
    Reset({"Unsaved"}, true);
    const std::string other = WriteEventFile("other.EVT", {"Other"});
    {
        // Cancelling the Save As dialog abandons the open.
        ModalDriver driver;
        driver.Answer(QMessageBox::Yes).CancelFileDialog();
        EXPECT_EQ(app.OpenDocumentFile(other), nullptr);
        EXPECT_EQ(driver.texts().at(0), SavePrompt("Untitled"));
        EXPECT_EQ(Doc()->GetTitle(), "Untitled");
        EXPECT_TRUE(Doc()->IsModified());
    }
    ModalDriver driver;
    driver.Answer(QMessageBox::Yes).ChooseFile(QString::fromStdString(dir.file("kept")));
    EXPECT_TRUE(app.OpenDocumentFile(other));
    EXPECT_EQ(Doc()->GetPathName(), other);
    // The typed name kept became kept.EVT. It stands second because the save entered it before the
    // open put the other file on top.
    EXPECT_EQ(RecentFiles(), (std::vector<std::string>{other, dir.file("kept.EVT")}));
}

TEST_F(Open, RecentFileList) {
    const std::string a = WriteEventFile("a.EVT", {"A"});
    const std::string b = WriteEventFile("b.EVT", {"B"});
    const std::string c = WriteEventFile("c.EVT", {"C"});
    ASSERT_TRUE(app.OpenDocumentFile(a));
    ASSERT_TRUE(app.OpenDocumentFile(b));
    ASSERT_TRUE(app.OpenDocumentFile(c));
    EXPECT_EQ(RecentFiles(), (std::vector<std::string>{c, b, a}));

    // Chosen from the menu: moves to the top, never stands twice.
    Frame()->ExecuteCommand(ID_FILE_MRU_FILE1 + 2);
    EXPECT_EQ(Doc()->GetPathName(), a);
    EXPECT_EQ(RecentFiles(), (std::vector<std::string>{a, c, b}));

    // Deleted behind the program's back: stays until chosen, then the failed open removes it.
    std::filesystem::remove(c);
    EXPECT_EQ(RecentFiles(), (std::vector<std::string>{a, c, b}));
    ModalDriver driver;
    driver.Answer(QMessageBox::Ok);
    // With the list at {a, c, b}, + 1 chooses c, the deleted file.
    Frame()->ExecuteCommand(ID_FILE_MRU_FILE1 + 1);
    EXPECT_EQ(driver.texts(), QStringList{QString::fromStdString(c + " was not found.")});
    EXPECT_EQ(RecentFiles(), (std::vector<std::string>{a, b}));
    EXPECT_EQ(Doc()->GetPathName(), a);
}

// The open from the menu counts as failed when the prompt is cancelled, and a failed open drops
// the entry it was chosen by. The list {b, a} becomes {b}, although a.EVT is still on the disk and
// could be opened.
TEST_F(Open, CancelAtThePromptOfARecentFileRemovesItsEntry) {
    const std::string a = WriteEventFile("a.EVT", {"A"});
    const std::string b = WriteEventFile("b.EVT", {"B"});
    ASSERT_TRUE(app.OpenDocumentFile(a));
    ASSERT_TRUE(app.OpenDocumentFile(b));
    AddEvent("Unsaved");
    ModalDriver driver;
    driver.Answer(QMessageBox::Cancel);
    Frame()->ExecuteCommand(ID_FILE_MRU_FILE1 + 1);
    EXPECT_EQ(RecentFiles(), std::vector<std::string>{b});
    EXPECT_EQ(Doc()->GetPathName(), b);
}

TEST_F(Open, FileOpenUsesTheOpenDialog) {
    const std::string path = WriteEventFile("picked.EVT", {"Picked"});
    {
        ModalDriver driver;
        // The name is given without its extension; the dialog road must complete it to picked.EVT.
        driver.ChooseFile(QString::fromStdString(dir.file("picked")));
        app.OnFileOpen();
        EXPECT_EQ(driver.seen().at(0).title, "Open");
        EXPECT_EQ(driver.seen().at(0).nameFilters, (QStringList{"Events Files (*.evt)", "All Files (*.*)"}));
        EXPECT_EQ(Doc()->GetPathName(), path);
        EXPECT_EQ(Events(), std::vector<std::string>{"Picked"});
    }
    ModalDriver cancel;
    cancel.CancelFileDialog();
    app.OnFileOpen();
    EXPECT_EQ(Doc()->GetPathName(), path);
}

// Does without the fixture, because it needs an application that has no document yet. The open has
// to create the document and its window first, so when it fails both must be taken away again,
// along with the main window pointer.
TEST(FirstOpen, AFailedOpenThatCreatedTheDocumentLeavesNone) {
    // Declared before the application, so it is destroyed after it and the home folder outlives
    // whatever the application still does.
    ScopedUserHome home;
    CWinApp app;
    app.InitNames();
    app.AddDocTemplate(CSingleDocTemplate::For<CEventsDoc, CFrameWnd, RecordingEventsView>(IDR_MAINFRAME));
    ModalDriver driver;
    driver.Answer(QMessageBox::Ok);
    EXPECT_EQ(app.OpenDocumentFile(home.home() + "/missing.EVT"), nullptr);
    EXPECT_EQ(app.GetDocTemplate()->GetDocument(), nullptr);
    EXPECT_EQ(app.GetDocTemplate()->GetFrame(), nullptr);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
}
}  // namespace
