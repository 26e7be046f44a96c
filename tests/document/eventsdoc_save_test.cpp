// Save and Save As of the events document: the proposed names, the safe save and its failures.
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include <QDir>

#include "model/eventlist.h"
#include "platform/core/archive.h"
#include "platform/core/file.h"
#include "platform/core/fwids.h"
#include "tests/document/docfixture.h"

namespace {
using Save = DocumentTest;

// Lists one folder without its subfolders. The names are sorted because directory_iterator gives
// them in no set order, and names starting with a dot are included, so a temporary left by a save
// would show up.
std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Root passes every permission check. For the time of a scope this thread checks permissions
// as any user does: the capabilities that override them leave its effective set.
class ScopedPermissionChecks {
public:
    // Uses the raw system calls: it reads the thread's current sets, clears three bits in a copy
    // and sets that copy. If either call fails nothing is changed and active() stays false.
    ScopedPermissionChecks() {
        if (::syscall(SYS_capget, &m_header, m_saved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        // This version of the interface splits each set into two 32-bit words. The three
        // capabilities are numbers 1, 2 and 3, so the mask is binary 1110 and only the first word
        // changes. The permitted set is left alone, which is what allows the destructor to raise
        // the effective set again.
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        m_active = ::syscall(SYS_capset, &m_header, reduced) == 0;
    }
    ~ScopedPermissionChecks() {
        // Restores only what was really reduced; after a failed capget the saved sets are all zero
        // and must not be put in force.
        if (m_active)
            ::syscall(SYS_capset, &m_header, m_saved);
    }
    bool active() const { return m_active; }

private:
    // A pid of 0 means the calling thread.
    __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_saved[2] = {};
    bool m_active = false;
};

TEST_F(Save, ANewDocumentProposesUntitledEvt) {
    Reset({"Mum", "Dad"}, true);
    ModalDriver driver;
    // Typed without an extension; the save adds .EVT, and the path, title and recent entry must
    // all show the completed name.
    driver.ChooseFile(QString::fromStdString(dir.file("family")));
    Frame()->ExecuteCommand(ID_FILE_SAVE);

    ASSERT_EQ(driver.seen().size(), 1u);
    EXPECT_EQ(driver.seen()[0].title, "Save As");
    EXPECT_EQ(driver.seen()[0].text, "Untitled.EVT");
    const std::string path = dir.file("family.EVT");
    EXPECT_EQ(Doc()->GetPathName(), path);
    EXPECT_EQ(Doc()->GetTitle(), "family.EVT");
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_EQ(RecentFiles(), std::vector<std::string>{path});
    // The expected file is written only now, by the fixture, and compared byte for byte.
    EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(WriteEventFile("expected.EVT", {"Mum", "Dad"})));
}

TEST_F(Save, WritesAnOpenedFileBackByteForByte) {
    const std::string path = CopyFixture("one_event.evt", "one.EVT");
    ASSERT_TRUE(app.OpenDocumentFile(path));
    // Sets the flag without touching the events, so the file must come out exactly as it was read.
    Doc()->SetModifiedFlag(true);
    ModalDriver driver;  // no dialog: the document has its file
    Frame()->ExecuteCommand(ID_FILE_SAVE);
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(TestDataPath("one_event.evt")));
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"one.EVT"}) << "no temporary left behind";
}

// Save has a path here but cannot use it, so it turns to the Save As dialog with the old name and
// folder filled in.
TEST_F(Save, AFileThatIsGoneOrReadOnlyGoesToSaveAsWithItsPath) {
    struct Case {
        const char* name;
        void (*spoil)(const std::string& path);
    };
    const Case cases[] = {
        {"deleted", [](const std::string& p) { std::filesystem::remove(p); }},
        {"made read-only", [](const std::string& p) { chmod(p.c_str(), 0444); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row has a file named after it, such as deleted.EVT, so the proposed name checked
        // below differs from row to row.
        const std::string path = WriteEventFile(std::string(c.name) + ".EVT", {"Mum"});
        // The row before ends with a modified document. Clearing the flag keeps the open below
        // from asking about it.
        Doc()->SetModifiedFlag(false);
        ASSERT_TRUE(app.OpenDocumentFile(path));
        AddEvent("Dad");
        c.spoil(path);

        ModalDriver driver;
        driver.CancelFileDialog();
        Frame()->ExecuteCommand(ID_FILE_SAVE);
        ASSERT_EQ(driver.seen().size(), 1u);
        EXPECT_EQ(driver.seen()[0].title, "Save As");
        EXPECT_EQ(driver.seen()[0].text, QString::fromStdString(std::string(c.name) + ".EVT"));
        // Both sides are made canonical, because the temporary folder may be reached through a
        // symbolic link.
        EXPECT_EQ(QDir(driver.seen()[0].directory).canonicalPath(), QDir(QString::fromStdString(dir.path())).canonicalPath());
        EXPECT_TRUE(Doc()->IsModified()) << "a cancelled Save As changes nothing";
        EXPECT_EQ(Doc()->GetPathName(), path);
    }
}

TEST_F(Save, SaveAsTakesTheNewName) {
    const std::string old = WriteEventFile("old.EVT", {"Mum"});
    ASSERT_TRUE(app.OpenDocumentFile(old));
    AddEvent("Dad");
    ModalDriver driver;
    driver.ChooseFile(QString::fromStdString(dir.file("new")));
    Frame()->ExecuteCommand(ID_FILE_SAVE_AS);
    EXPECT_EQ(driver.seen().at(0).text, "old.EVT");
    const std::string now = dir.file("new.EVT");
    EXPECT_EQ(Doc()->GetPathName(), now);
    EXPECT_EQ(Doc()->GetTitle(), "new.EVT");
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_EQ(RecentFiles(), (std::vector<std::string>{now, old}));
    // The old file must still hold Mum alone: the added event goes only to the new name.
    EXPECT_EQ(ReadFileBytes(old), ReadFileBytes(WriteEventFile("expected_old.EVT", {"Mum"})));
}

// Makes the write fail at different points and with different errors. Each time the old bytes, the
// folder's contents, the path and the modified flag must be what they were before the save.
TEST_F(Save, AFailedSaveLeavesTheOldFileAsItWas) {
    struct Case {
        const char* name;
        int err;
        std::uint64_t failAfter;  // bytes written before the fault
        const char* message;      // %1 is the path
    };
    const Case cases[] = {
        {"disk full at the first write", ENOSPC, 0, "Disk full while accessing %1."},
        {"disk full part-way", ENOSPC, 10, "Disk full while accessing %1."},
        {"quota exceeded", EDQUOT, 0, "Disk full while accessing %1."},
        {"hardware error", EIO, 0, "A hardware I/O error was reported while accessing %1."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteEventFile("kept.EVT", {"Mum"});
        Reset();  // the file was written anew: read it, rather than keep the version shown
        ASSERT_TRUE(app.OpenDocumentFile(path));
        // Each message is padded with a 400th of two buffers, so the 400 together fill about two
        // buffers before their own text is counted. The save therefore needs more than one write,
        // which the row that fails part-way relies on.
        for (int i = 0; i < 400; ++i)  // more than one archive buffer
            AddEvent("A message long enough to need several writes " + std::to_string(i) +
                     std::string(2 * CArchive::kBufferSize / 400, '.'));
        const auto before = ReadFileBytes(path);

        std::uint64_t start = 0;
        bool first = true;
        // The hook is asked before each write and returns the error to raise, or 0 to let the
        // write through. The first call notes the count so far, so the limit is relative to it.
        // With failAfter 0 that first call already fails; with 10 it passes, as 0 is less than 10,
        // and a later call fails once at least 10 bytes are written.
        CFile::SetWriteFaultForTesting([&](std::uint64_t written, std::size_t) {
            if (first) {
                start = written;
                first = false;
            }
            return written - start >= c.failAfter ? c.err : 0;
        });
        ModalDriver driver;
        driver.Answer(QMessageBox::Ok);
        Frame()->ExecuteCommand(ID_FILE_SAVE);
        // Taken off at once: the hook refers to locals of this loop pass and would also hit later
        // writes.
        CFile::SetWriteFaultForTesting(nullptr);

        EXPECT_EQ(driver.texts(), QStringList{QString(c.message).arg(QString::fromStdString(path))});
        EXPECT_EQ(ReadFileBytes(path), before);
        EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"kept.EVT"});
        EXPECT_TRUE(Doc()->IsModified());
        EXPECT_EQ(Doc()->GetPathName(), path);
        std::filesystem::remove(path);
    }
}

// A folder that takes no new file leaves no safe way to save: the save is refused with the
// cause and the old file stays byte for byte; Save As to another folder still works.
TEST_F(Save, AFolderThatTakesNoNewFileRefusesTheSave) {
    std::filesystem::create_directories(dir.file("locked"));
    std::filesystem::create_directories(dir.file("open"));
    const std::string path = WriteEventFile("locked/kept.EVT", {"Mum"});
    ASSERT_TRUE(app.OpenDocumentFile(path));
    for (int i = 0; i < 400; ++i)  // far more than the old file holds
        AddEvent("A message long enough to need several writes " + std::to_string(i));
    // Read while the folder is still open to changes, as the reference for both the refused save
    // and the later Save As.
    const auto before = ReadFileBytes(path);
    ::chmod(dir.file("locked").c_str(), 0555);
    ScopedPermissionChecks checks;
    // An ordinary user is bound by the folder's mode anyway. Root is not, so if the capabilities
    // could not be dropped the save would succeed and the test would say nothing.
    if (::geteuid() == 0 && !checks.active())
        GTEST_SKIP() << "cannot give up the permission-override capabilities";

    {
        ModalDriver driver;
        driver.Answer(QMessageBox::Ok);
        Frame()->ExecuteCommand(ID_FILE_SAVE);
        EXPECT_EQ(driver.texts(), QStringList{QString::fromStdString("Access to " + path + " was denied.")});
    }
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_EQ(FolderEntries(dir.file("locked")), std::vector<std::string>{"kept.EVT"});
    EXPECT_TRUE(Doc()->IsModified());
    EXPECT_EQ(Doc()->GetPathName(), path);

    ModalDriver saveAs;
    saveAs.ChooseFile(QString::fromStdString(dir.file("open/copy")));
    Frame()->ExecuteCommand(ID_FILE_SAVE_AS);
    const std::string copy = dir.file("open/copy.EVT");
    // For a file dialog the recorded text is the proposed name, so a single kept.EVT means the
    // dialog came up and no message followed it.
    EXPECT_EQ(saveAs.texts(), QStringList{"kept.EVT"}) << "only the dialog, no message";
    EXPECT_EQ(Doc()->GetPathName(), copy);
    EXPECT_FALSE(Doc()->IsModified());
    // The copy holds the 400 added events as well, so it must be larger than the old file with its
    // one event.
    EXPECT_GT(ReadFileBytes(copy).size(), before.size());
    EXPECT_EQ(ReadFileBytes(path), before);
}

TEST_F(Save, AFailedSaveAsLeavesNoFileAtTheNewName) {
    Reset({"Mum"}, true);
    CFile::SetWriteFaultForTesting([](std::uint64_t, std::size_t) { return ENOSPC; });
    ModalDriver driver;
    // The steps follow the order of the windows: first the dialog, then the message about the
    // failed write.
    driver.ChooseFile(QString::fromStdString(dir.file("fresh"))).Answer(QMessageBox::Ok);
    Frame()->ExecuteCommand(ID_FILE_SAVE_AS);
    // The hook is set on the class and not on one file, so leaving it in place would fail the
    // writes of later tests.
    CFile::SetWriteFaultForTesting(nullptr);

    const std::string fresh = dir.file("fresh.EVT");
    EXPECT_EQ(driver.texts().at(1), QString::fromStdString("Disk full while accessing " + fresh + "."));
    EXPECT_FALSE(std::filesystem::exists(fresh));
    EXPECT_EQ(Doc()->GetTitle(), "Untitled");
    EXPECT_EQ(Doc()->GetPathName(), "");
    EXPECT_TRUE(Doc()->IsModified());
    EXPECT_TRUE(RecentFiles().empty());
}

TEST_F(Save, ModifiedFlagAcrossTheFileRoad) {
    // Each row starts from a document of its own file, flag as given.
    struct Case {
        const char* name;
        bool before;
        // The test object is passed in because the table's lambdas do not capture it. Each act
        // also scripts the driver with just the boxes it expects.
        std::function<void(DocumentTest&, ModalDriver&, const std::string& own)> act;
        bool after;
    };
    auto open = [](const std::string& name) {
        // The name is captured by value: the returned function runs long after the parameter is
        // gone.
        return [name](DocumentTest& t, ModalDriver&, const std::string&) {
            t.app.OpenDocumentFile(t.dir.file(name));
        };
    };
    const Case cases[] = {
        {"File New", false, [](DocumentTest& t, ModalDriver&, const std::string&) { t.app.OnFileNew(); }, false},
        {"File New after No", true,
         [](DocumentTest& t, ModalDriver& d, const std::string&) {
             d.Answer(QMessageBox::No);
             t.app.OnFileNew();
         },
         false},
        {"open, success", false, open("good.EVT"), false},
        {"open of the document's own file", true,
         [](DocumentTest& t, ModalDriver&, const std::string& own) { t.app.OpenDocumentFile(own); }, true},
        {"open failed before reading, was clear", false,
         [](DocumentTest& t, ModalDriver& d, const std::string&) {
             // The document is unmodified in this row, so the message about the missing file is
             // the only box.
             d.Answer(QMessageBox::Ok);
             t.app.OpenDocumentFile(t.dir.file("missing.EVT"));
         },
         false},
        {"open failed before reading, was set", true,
         [](DocumentTest& t, ModalDriver& d, const std::string&) {
             // With the flag set the save prompt comes first. No lets the open go on, and its
             // failure must still leave the flag set.
             d.Answer(QMessageBox::No).Answer(QMessageBox::Ok);
             t.app.OpenDocumentFile(t.dir.file("missing.EVT"));
         },
         true},
        {"open failed while reading", false,
         [](DocumentTest& t, ModalDriver& d, const std::string&) {
             d.Answer(QMessageBox::Ok);
             t.app.OpenDocumentFile(t.dir.file("cut.EVT"));
         },
         false},
        {"save, success", true, [](DocumentTest& t, ModalDriver&, const std::string&) { t.Frame()->ExecuteCommand(ID_FILE_SAVE); }, false},
        {"save, failed", true,
         [](DocumentTest& t, ModalDriver& d, const std::string&) {
             d.Answer(QMessageBox::Ok);
             CFile::SetWriteFaultForTesting([](std::uint64_t, std::size_t) { return ENOSPC; });
             t.Frame()->ExecuteCommand(ID_FILE_SAVE);
             // Cleared inside the act, as the rows after this one have to write successfully.
             CFile::SetWriteFaultForTesting(nullptr);
         },
         true},
        {"Save As, success", true,
         [](DocumentTest& t, ModalDriver& d, const std::string&) {
             d.ChooseFile(QString::fromStdString(t.dir.file("copy")));
             t.Frame()->ExecuteCommand(ID_FILE_SAVE_AS);
         },
         false},
        {"Save As, cancelled", true,
         [](DocumentTest& t, ModalDriver& d, const std::string&) {
             d.CancelFileDialog();
             t.Frame()->ExecuteCommand(ID_FILE_SAVE_AS);
         },
         true},
    };
    // These two are made once, since the rows only read them; own.EVT is written afresh for every
    // row.
    WriteEventFile("good.EVT", {"Good"});
    CopyFixture("cut_in_record.evt", "cut.EVT");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string own = WriteEventFile("own.EVT", {"Mine"});
        Reset();  // the file was written anew: read it, rather than keep the version shown
        ASSERT_TRUE(app.OpenDocumentFile(own));
        // The flag is set directly, without an edit, so a row tests what the operation does to the
        // flag and nothing else.
        Doc()->SetModifiedFlag(c.before);
        {
            // The driver is gone before the checks, so it covers just the boxes of the act.
            ModalDriver driver;
            c.act(*this, driver, own);
        }
        ASSERT_NE(Doc(), nullptr);
        EXPECT_EQ(Doc()->IsModified(), c.after);
    }
}
}  // namespace
