// The application's settings: read at start, written once at the end, in order.
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include <QApplication>

#include <gtest/gtest.h>

#include "app/window/eventsapp.h"
#include "platform/core/settingskeys.h"
#include "document/eventsdoc.h"
#include "platform/core/recentfilelist.h"
#include "platform/qt/doctemplate.h"
#include "platform/qt/framewnd.h"
#include "platform/qt/view.h"
#include "resources/resource.h"
#include "tests/support/modaldriver.h"
#include "tests/support/testenv.h"

namespace {
// Drives the application object without its full start-up: each test calls the loading steps it
// needs by hand, changes the members, then calls ExitInstance and compares the settings file as
// text. The file and the in-memory settings are the shared state, so what a test loads before the
// exit decides what the exit may write. Whole-text comparison makes section order, kept comments
// and absent sections part of the result. The later tests register a document template and send
// commands through the application, or run the desktop registration. The home is declared before
// the application because members are built in that order: it exists when the application is
// constructed and outlives it.
class EventsAppTest : public ::testing::Test {
protected:
    void SetUp() override { app.InitNames(); }
    std::string Profile() const { return home.configDir() + "/app_tests.INI"; }
    // The marker text keeps a missing file apart from an empty one, which would both read as
    // nothing.
    std::string ProfileText() const {
        return std::filesystem::exists(Profile()) ? ReadFileText(Profile()) : std::string("(no file)");
    }

    ScopedUserHome home;
    CEventsApp app;
};

TEST_F(EventsAppTest, ConstructorPublishesTheApplicationAndItsSettings) {
    EXPECT_EQ(g_pEventsApp, &app);
    // The cast matters: a base part may sit at another address than the whole object, so the
    // expected pointer is the converted one.
    EXPECT_EQ(g_pEventSettings, static_cast<CEventSettings*>(&app));
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_EQ(app.m_nWarningDays, 0) << "nothing is read before the start-up asks";
    EXPECT_EQ(app.m_bShowAll, 0);
    EXPECT_EQ(app.m_pszAppName, "Yorvel");
    EXPECT_EQ(app.m_pszProfileName, Profile());
}

TEST_F(EventsAppTest, SettingsAreReadWithTheirDefaults) {
    struct Case {
        const char* name;
        const char* file;  // null: no settings file
        int warningDays;
        int showAll;
    };
    // An absent key takes its default, 30 days or 0, but a key that is present and not a number
    // reads as 0: "soon" gives 0, not 30. Numbers come back as stored, without clamping, so -3 and
    // 2 survive.
    const Case cases[] = {
        {"first run, no file", nullptr, 30, 0},
        {"file without the section", "[Other]\nWarning Days=5\n", 30, 0},
        {"both stored", "[Event Codes]\nWarning Days=7\nShow All=1\n", 7, 1},
        {"keys in another letter case", "[event codes]\nwarning days=-3\nSHOW ALL=2\n", -3, 2},
        {"not a number", "[Event Codes]\nWarning Days=soon\n", 0, 0},
    };
    // One application serves all the cases, so a load must overwrite both members: the last case
    // expects 0 and 0 after -3 and 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing a file that is not there is no error, which the first pass relies on.
        std::filesystem::remove(Profile());
        if (c.file)
            WriteFileText(Profile(), c.file);
        app.LoadEventSettings();
        EXPECT_EQ(app.m_nWarningDays, c.warningDays);
        EXPECT_EQ(app.m_bShowAll, c.showAll);
    }
}

TEST_F(EventsAppTest, FirstRunWritesTheDefaultsAtTheEnd) {
    app.LoadStdProfileSettings(settings::kRecentFileCount);
    app.LoadEventSettings();
    EXPECT_EQ(ProfileText(), "(no file)") << "nothing is written before the end";
    EXPECT_EQ(app.ExitInstance(), 0);
    // An empty recent-file list leaves no section behind, and neither does the preview setting
    // here.
    EXPECT_EQ(ProfileText(), "[Event Codes]\nWarning Days=30\nShow All=0\n");
}

TEST_F(EventsAppTest, ExitWritesSettingsThenRecentFilesThenPreviewPages) {
    WriteFileText(Profile(), "[Settings]\nPreviewPages=2\n[Recent File List]\nFile1=/x/a.evt\nFile2=/x/b.evt\n");
    app.LoadStdProfileSettings(settings::kRecentFileCount);
    app.LoadEventSettings();
    app.m_nWarningDays = 7;
    app.m_bShowAll = 1;
    // A new name goes to the front: a, b becomes c, a, b.
    app.AddToRecentFileList("/x/c.evt");
    std::filesystem::remove(Profile());  // so the order of the writes shows in the new file

    app.ExitInstance();
    EXPECT_EQ(ProfileText(),
              "[Event Codes]\nWarning Days=7\nShow All=1\n"
              "[Recent File List]\nFile1=/x/c.evt\nFile2=/x/a.evt\nFile3=/x/b.evt\n"
              "[Settings]\nPreviewPages=2\n");
}

// The exit's writes are one edit, put in place by one rename: a kill at any moment leaves the
// old settings or the new, never a file without its recent-file list.
TEST_F(EventsAppTest, ExitReplacesTheSettingsFileOnce) {
    WriteFileText(Profile(), "[Event Codes]\nWarning Days=5\nShow All=0\n"
                             "[Recent File List]\nFile1=/x/a.evt\n[Settings]\nPreviewPages=2\n");
    app.LoadStdProfileSettings(settings::kRecentFileCount);
    app.LoadEventSettings();
    app.m_nWarningDays = 9;
    app.m_bShowAll = 1;
    app.AddToRecentFileList("/x/b.evt");
    app.AddToRecentFileList("/x/c.evt");

    // Opened only after the loading, so just the exit's own work is counted. Non-blocking, because
    // the read loop below ends when the queue is empty; a blocking read would hang there.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The folder is watched, not the file: a rename puts a different file under the name, and
    // arrives as a move into the folder.
    ASSERT_GE(::inotify_add_watch(watch, home.configDir().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
    app.ExitInstance();
    int replaced = 0;
    alignas(inotify_event) char buffer[16384];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* p = buffer; p < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            // The name field is present only when len is above 0. Moves to other names are not
            // counted.
            if ((event->mask & IN_MOVED_TO) && event->len > 0 && std::string(event->name) == "app_tests.INI")
                ++replaced;
            // Records vary in length: the fixed header is followed by len bytes of padded name, so
            // both make up the step to the next one.
            p += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    EXPECT_EQ(replaced, 1);
    // The recent-file section stood before [Settings] and now comes last, while the other two keep
    // their places.
    EXPECT_EQ(ProfileText(),
              "[Event Codes]\nWarning Days=9\nShow All=1\n[Settings]\nPreviewPages=2\n"
              "[Recent File List]\nFile1=/x/c.evt\nFile2=/x/b.evt\nFile3=/x/a.evt\n");
}

TEST_F(EventsAppTest, ExitKeepsWhatItDoesNotOwn) {
    const std::string before =
        "; written by hand\n"
        "[Other]\nKey=Value\n"
        "[Event Codes]\nWarning Days=10\n; keep me\nShow All=0\n"
        "[Settings]\nPreviewPages=0\n";
    WriteFileText(Profile(), before);
    app.LoadStdProfileSettings(settings::kRecentFileCount);
    app.LoadEventSettings();
    app.m_nWarningDays = 14;
    app.ExitInstance();
    // Only the 10 has become 14; the comment inside the section stays between its two keys.
    EXPECT_EQ(ProfileText(),
              "; written by hand\n"
              "[Other]\nKey=Value\n"
              "[Event Codes]\nWarning Days=14\n; keep me\nShow All=0\n"
              "[Settings]\nPreviewPages=0\n");
}

TEST_F(EventsAppTest, AFailedStartKeepsTheStoredSettings) {
    const std::string before = "[Event Codes]\nWarning Days=7\nShow All=1\n[Recent File List]\nFile1=/x/a.evt\n";
    WriteFileText(Profile(), before);
    // The start ended before the settings were read: the members still hold 0.
    app.LoadStdProfileSettings(settings::kRecentFileCount);
    // Writing the members here would replace the stored 7 and 1 with zeros, so the exit has to
    // leave them alone when LoadEventSettings has not run.
    app.ExitInstance();
    EXPECT_EQ(ProfileText(), before);
}

// A view for the commands below; the real one comes with the window.
class PlainView : public CView {};

TEST_F(EventsAppTest, FileNewAndOpenAreTheApplicationsCommands) {
    app.LoadStdProfileSettings(settings::kRecentFileCount);
    app.AddDocTemplate(CSingleDocTemplate::For<CEventsDoc, CFrameWnd, PlainView>(IDR_MAINFRAME));
    // The command itself creates the main window, which the checks below then use.
    ASSERT_TRUE(app.OnCmdMsg(ID_FILE_NEW, CmdCode::command));
    ASSERT_NE(app.m_pMainWnd, nullptr);
    EXPECT_EQ(app.GetDocTemplate()->GetDocument()->GetTitle(), "Untitled");
    EXPECT_EQ(app.m_pMainWnd->windowTitle(), "Yorvel32");

    // Asks only whether a handler exists, starting from the window; nothing is run, so even the
    // exit command can be tried.
    for (const unsigned id : {ID_APP_ABOUT, ID_FILE_NEW, ID_FILE_OPEN, ID_APP_EXIT, ID_FILE_MRU_FILE1})
        EXPECT_TRUE(app.m_pMainWnd->OnCmdMsg(id, CmdCode::hasHandler)) << id;

    ModalDriver driver;
    // Set up before the command, since the modal dialog holds ExecuteCommand until it is closed.
    driver.CancelFileDialog();
    app.m_pMainWnd->ExecuteCommand(ID_FILE_OPEN);
    ASSERT_EQ(driver.seen().size(), 1u);
    EXPECT_EQ(driver.seen()[0].title, "Open");
}
}  // namespace

// The framework's call reaches the desktop registration with the template's document string,
// the title and the running executable; the databases are refreshed by detached processes.
TEST_F(EventsAppTest, RegisterShellFileTypesWritesTheDesktopEntries) {
    // Both variables are set before the registration, because the processes it starts inherit the
    // environment.
    ScopedEnv dirs("XDG_DATA_DIRS", home.home() + "/none");
    ScopedEnv path("PATH", home.home() + "/none");  // no real database tool is started
    app.AddDocTemplate(CSingleDocTemplate::For<CEventsDoc, CFrameWnd, PlainView>(IDR_MAINFRAME));
    app.RegisterShellFileTypes(true);
    const std::string entry = ReadFileText(home.dataDir() + "/applications/yorvel32.desktop");
    const std::string exe = QCoreApplication::applicationFilePath().toStdString();
    EXPECT_NE(entry.find("\nName=Yorvel\n"), std::string::npos);
    // The quotes keep a path with spaces in one piece, and "--" ends the options, so a file name
    // beginning with a dash is still taken as a file.
    EXPECT_NE(entry.find("\nExec=\"" + exe + "\" -- %f\n"), std::string::npos) << entry;
    const std::string xml = ReadFileText(home.dataDir() + "/mime/packages/yorvel32.xml");
    EXPECT_NE(xml.find("<comment>Events Document</comment>"), std::string::npos);
    EXPECT_NE(xml.find("<glob pattern=\"*.evt\"/>"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(home.dataDir() + "/icons/hicolor/48x48/apps/yorvel32.png"));
}
