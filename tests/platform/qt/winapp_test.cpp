// The application object: names, the settings file, the recent-file menu and the main routine.
#include <QApplication>
#include <filesystem>

#include <QTimer>

#include <gtest/gtest.h>

#include "platform/core/recentfilelist.h"
#include "platform/core/afxstring.h"
#include "platform/qt/framewnd.h"
#include "platform/core/fwids.h"
#include "platform/qt/winapp.h"
#include "tests/support/testenv.h"

namespace {
// Answers the title id alone; nullptr for any other id means the table has no such string.
const char* AppTitle(unsigned id) { return id == AFX_IDS_APP_TITLE ? "Yorvel" : nullptr; }

class WinAppTest : public ::testing::Test {
protected:
    // The string loader is set by a free function and outlives the CWinApp of a test, so without
    // this reset AppTitle would still supply the title in later tests.
    void TearDown() override { AfxSetStringLoader(nullptr); }
    // InitNames arrives at this same path, so a test can write the file before the application
    // object reads it.
    std::string Profile() const { return home.configDir() + "/platform_qt_tests.INI"; }

    // GoogleTest builds a new fixture for each test, so each test gets its own home; the cases
    // looped over inside one test share it.
    ScopedUserHome home;
};

TEST_F(WinAppTest, NamesComeFromTheExecutableAndTheStringTable) {
    struct Case {
        const char* name;
        AfxStringLoader loader;
        const char* given;
        const char* title;
    };
    const Case cases[] = {
        {"title from the string table", &AppTitle, nullptr, "Yorvel"},
        {"no string: the executable's name", nullptr, nullptr, "platform_qt_tests"},
        {"a name given to the constructor wins", &AppTitle, "Given", "Given"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AfxSetStringLoader(c.loader);
        CWinApp app(c.given);
        // The constructor alone makes the object the current application; InitNames has not run
        // yet.
        EXPECT_EQ(AfxGetApp(), &app);
        app.InitNames();
        EXPECT_EQ(app.m_pszAppName, c.title);
        EXPECT_EQ(app.m_pszExeName, "platform_qt_tests");
        EXPECT_EQ(app.m_pszProfileName, Profile());
    }
}

TEST_F(WinAppTest, ProfileCallsGoToTheSettingsFile) {
    CWinApp app;
    app.InitNames();
    // Nothing has been written yet, so both calls return the default they are given.
    EXPECT_EQ(app.GetProfileInt("Event Codes", "Warning Days", 30), 30);
    EXPECT_EQ(app.GetProfileString("Recent File List", "File1", ""), "");

    app.WriteProfileInt("Event Codes", "Warning Days", -7);
    app.WriteProfileString("Other", "Key", "Value");
    // Section and key are found regardless of case, and the number is stored as text: -7 written
    // as an int reads back as the string "-7".
    EXPECT_EQ(app.GetProfileInt("event codes", "warning days", 30), -7);
    EXPECT_EQ(app.GetProfileString("Event Codes", "Warning Days"), "-7");

    // A null key removes the whole section, so "Key" falls back to its default while "Event Codes"
    // stays.
    app.WriteProfileString("Other", nullptr, nullptr);
    EXPECT_EQ(app.GetProfileString("Other", "Key", "gone"), "gone");
    EXPECT_EQ(app.GetProfileInt("Event Codes", "Warning Days", 30), -7) << "only the named section goes";
}

TEST_F(WinAppTest, StandardSettingsRoundTrip) {
    struct Case {
        const char* name;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"preview pages absent: not written", "[Recent File List]\nFile1=/a.evt\nFile2=/b.evt\n",
         "[Recent File List]\nFile1=/a.evt\nFile2=/b.evt\n"},
        {"preview pages 0: not written", "[Settings]\nPreviewPages=0\n", ""},
        {"preview pages 3: written back", "[Settings]\nPreviewPages=3\n", "[Settings]\nPreviewPages=3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileText(Profile(), c.before);
        CWinApp app;
        app.InitNames();
        app.LoadStdProfileSettings(4);
        ASSERT_NE(app.m_pRecentFileList, nullptr);
        // The size is the capacity asked for, 4, even in the first case, where the file names only
        // two entries.
        EXPECT_EQ(app.m_pRecentFileList->GetSize(), 4);
        std::remove(Profile().c_str());  // so what ExitInstance writes stands alone
        EXPECT_EQ(app.ExitInstance(), 0);
        // A missing file and an empty one both compare as the empty string, so the case with 0
        // pages passes whether ExitInstance writes no file or an empty one.
        EXPECT_EQ(std::filesystem::exists(Profile()) ? ReadFileText(Profile()) : std::string(), c.after);
    }
}

TEST_F(WinAppTest, RecentFileMenuTextsUpToTheFirstEmptyEntry) {
    struct Recorder : CCmdUI {
        using CCmdUI::CCmdUI;
        void SetRecentFileItems(const std::vector<std::string>& texts) override {
            // The base version runs first so that the update goes on as it would without the
            // recorder; the copy is only for the comparison.
            CCmdUI::SetRecentFileItems(texts);
            items = texts;
        }
        std::vector<std::string> items;
    };
    CWinApp app;
    app.InitNames();
    {
        Recorder ui(ID_FILE_MRU_FILE1);
        ui.DoUpdate(&app, true);
        EXPECT_FALSE(ui.m_bEnabled) << "no list at all";
    }
    WriteFileText(Profile(), "[Recent File List]\nFile1=/x/a&b.evt\nFile2=/y/c.evt\n");
    app.LoadStdProfileSettings(4);
    Recorder ui(ID_FILE_MRU_FILE1);
    ui.DoUpdate(&app, true);
    EXPECT_TRUE(ui.m_bEnabled);
    // Each text is an ampersand, the entry's number and its path. An ampersand in the path is
    // doubled so that the menu shows it instead of taking it as a shortcut mark: /x/a&b.evt
    // becomes "&1 /x/a&&b.evt".
    EXPECT_EQ(ui.items, (std::vector<std::string>{"&1 /x/a&&b.evt", "&2 /y/c.evt"}));

    // Index 0 is removed twice because the second entry moves up after the first removal. The list
    // object still exists but is empty, which must disable the item just as having no list does.
    app.m_pRecentFileList->Remove(0);
    app.m_pRecentFileList->Remove(0);
    Recorder empty(ID_FILE_MRU_FILE1);
    empty.DoUpdate(&app, true);
    EXPECT_FALSE(empty.m_bEnabled);
    EXPECT_TRUE(empty.items.empty());
}

// Forming the texts looks at folders (a file in the current one shows by its name alone);
// that happens when the list changes, not on every update pass, which follows every key.
TEST_F(WinAppTest, RecentFileMenuTextsAreFormedOnlyWhenTheListChanges) {
    namespace fs = std::filesystem;
    struct Recorder : CCmdUI {
        using CCmdUI::CCmdUI;
        void SetRecentFileItems(const std::vector<std::string>& texts) override { items = texts; }
        std::vector<std::string> items;
    };
    const fs::path base = home.home();
    fs::create_directories(base / "here");
    fs::create_directories(base / "elsewhere");
    // The entry's path goes through this link, so its folder is the current one only after the
    // link is resolved; comparing the path's spelling would not shorten it to "a.evt".
    fs::create_directory_symlink(base / "here", base / "link");
    // The current folder belongs to the whole process, so it is kept here and put back at the end
    // of the test.
    const fs::path oldDir = fs::current_path();
    fs::current_path(base / "here");

    WriteFileText(Profile(), "[Recent File List]\nFile1=" + (base / "link" / "a.evt").string() + "\n");
    CWinApp app;
    app.InitNames();
    app.LoadStdProfileSettings(4);
    const auto texts = [&] {
        Recorder ui(ID_FILE_MRU_FILE1);
        ui.DoUpdate(&app, true);
        return ui.items;
    };
    EXPECT_EQ(texts(), std::vector<std::string>{"&1 a.evt"}) << "the link leads to the current folder";

    // Turning the link to another folder changes what a newly formed text would be without
    // touching the list. Getting "&1 a.evt" again therefore shows that the earlier texts were
    // reused.
    fs::remove(base / "link");
    fs::create_directory_symlink(base / "elsewhere", base / "link");
    EXPECT_EQ(texts(), std::vector<std::string>{"&1 a.evt"}) << "no second look while the list is as it was";

    // The added file goes to the front and the old entry becomes number 2. b.evt lies in the
    // current folder and shows by name alone; a.evt no longer does.
    app.m_pRecentFileList->Add((base / "here" / "b.evt").string());
    const std::vector<std::string> changed = texts();
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[0], "&1 b.evt");
    EXPECT_NE(changed[1], "&2 a.evt") << "formed again: the link leads elsewhere now";
    fs::current_path(oldDir);
}

// The main routine with the test's QApplication: InitInstance, the event loop until the main
// window closes, ExitInstance.
class RunApp : public CWinApp {
public:
    bool InitInstance() override {
        ++initCalls;
        // The window is made and shown even when InitInstance is to fail, so the failing run also
        // has a window to be deleted.
        m_pMainWnd = new CFrameWnd;
        mainWindow = m_pMainWnd;
        m_pMainWnd->show();
        // A zero timer fires only once events are processed, so the exit command arrives inside
        // the event loop and ends it. The failing run sets no timer.
        if (succeed)
            QTimer::singleShot(0, m_pMainWnd, [this] { m_pMainWnd->ExecuteCommand(ID_APP_EXIT); });
        return succeed;
    }
    int ExitInstance() override {
        ++exitCalls;
        // Taken before the base class runs, so it records what the main routine left in
        // m_pMainWnd, not what the base version may do to it.
        mainWindowAtExit = m_pMainWnd;
        CWinApp::ExitInstance();
        // A value of its own, so the test can tell that AfxWinMain returns the result of
        // ExitInstance, after a failed InitInstance too.
        return 42;
    }
    bool succeed = true;
    int initCalls = 0, exitCalls = 0;
    // QPointer turns null when the window is destroyed, which lets the test see the deletion
    // without touching a dead object.
    QPointer<CFrameWnd> mainWindow;
    // Starts as a non-null marker that is never dereferenced; a null found later must have been
    // stored by ExitInstance.
    CFrameWnd* mainWindowAtExit = reinterpret_cast<CFrameWnd*>(1);
};

TEST_F(WinAppTest, MainRoutineRunsTheLoopUntilTheMainWindowCloses) {
    for (const bool succeed : {true, false}) {
        SCOPED_TRACE(succeed ? "InitInstance succeeds" : "InitInstance fails");
        RunApp app;
        app.succeed = succeed;
        int argc = 1;
        char name[] = "platform_qt_tests";
        char* argv[] = {name, nullptr};
        EXPECT_EQ(AfxWinMain(argc, argv), 42);
        EXPECT_EQ(app.initCalls, 1);
        EXPECT_EQ(app.exitCalls, 1);
        EXPECT_EQ(app.mainWindowAtExit, nullptr);
        EXPECT_TRUE(app.mainWindow.isNull()) << "the main window is deleted before the routine returns";
        EXPECT_EQ(app.m_pszExeName, "platform_qt_tests");
    }
}
}  // namespace
