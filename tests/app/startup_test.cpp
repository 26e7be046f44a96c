// The start-up road through the real start: AfxWinMain makes the QApplication from the
// command line, InitInstance builds the window and reopens (or not) the last file, and File
// Exit ends the run. What the window showed, what the user was told and what the settings
// file holds afterwards are compared for every road.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include <sys/inotify.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/window/eventsapp.h"
#include "document/eventsdoc.h"
#include "model/datecode.h"
#include "model/eventlist.h"
#include "platform/qt/doctemplate.h"
#include "platform/qt/framewnd.h"
#include "resources/resource.h"
#include "tests/support/eventfiles.h"
#include "tests/support/modaldriver.h"
#include "tests/support/testenv.h"
#include "ui/eventsview.h"

namespace fs = std::filesystem;

namespace {

// What one run looked like.
struct Observed {
    bool started = false;  // InitInstance's answer
    std::string pathName;  // of the document once the start-up was done
    std::vector<std::string> rows;  // the messages of the listed rows
    int reads = 0;  // times the start-up read an event file
    QStringList messages;  // message boxes, in order
    int windowsAtExit = -1;  // top-level windows still shown when ExitInstance ran
    QString appId;  // the desktop file name the main window was made under
    int exitCode = -1;
};

// The real start-up, watched: a driver answers the message boxes (OK), the state is taken
// when InitInstance returns, and the run is ended through File Exit.
class StartupApp : public CEventsApp {
public:
    StartupApp(Observed& seen, int nBoxes) : m_seen(seen), m_nBoxes(nBoxes) {}

    bool InitInstance() override {
        m_driver = std::make_unique<ModalDriver>();
        for (int i = 0; i < m_nBoxes; ++i)
            m_driver->Answer(QMessageBox::Ok);
        const bool started = CEventsApp::InitInstance();
        m_seen.started = started;
        if (m_pMainWnd && m_pMainWnd->windowHandle())
            m_seen.appId = QGuiApplication::desktopFileName();
        if (CDocument* doc = GetDocTemplate()->GetDocument())
            m_seen.pathName = doc->GetPathName();
        if (auto* view = dynamic_cast<CEventsView*>(static_cast<CEventsViewLink*>(g_pEventsView))) {
            for (int i = 0; i < view->m_listEvents.GetItemCount(); ++i)
                m_seen.rows.push_back(view->m_listEvents.GetItemText(i, 4));
        }
        if (started)
            QTimer::singleShot(0, m_pMainWnd, [this] { m_pMainWnd->ExecuteCommand(ID_APP_EXIT); });
        return started;
    }

    int ExitInstance() override {
        int shown = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            shown += w->isVisible() ? 1 : 0;
        m_seen.windowsAtExit = shown;
        for (const auto& box : m_driver->seen())
            m_seen.messages.push_back(box.text);
        m_driver.reset();
        return CEventsApp::ExitInstance();
    }

    CDocument* OpenDocumentFile(const std::string& fileName) override {
        ++m_seen.reads;
        return CEventsApp::OpenDocumentFile(fileName);
    }

private:
    Observed& m_seen;
    int m_nBoxes;
    std::unique_ptr<ModalDriver> m_driver;
};

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetTodayForTesting(20260105);
        CEventList family;
        family.AddEvent(Birthday, 19600110, "Mum");         // in 5 days
        family.AddEvent(Anniversary, 19900201, "Wedding");  // in 27 days
        WriteEventFile(familyFile, family);
        CEventList work;
        work.AddEvent(Alarm, 20260107, "Review");  // in 2 days
        work.AddEvent(Alarm, 20260125, "Audit");   // in 20 days
        WriteEventFile(workFile, work);
        // Another program's header: an event file but for one letter.
        WriteEventFile(otherFormat, work);
        std::vector<std::uint8_t> bytes = ReadFileBytes(otherFormat);
        const auto y = std::find(bytes.begin(), bytes.end(), 'Y');
        ASSERT_NE(y, bytes.end());
        *y = 'Z';
        WriteFileBytes(otherFormat, bytes);
    }
    void TearDown() override { SetTodayForTesting(std::nullopt); }

    std::string Profile() const { return home.configDir() + "/startup_tests.INI"; }
    std::string ProfileText() const { return fs::exists(Profile()) ? ReadFileText(Profile()) : "(no file)"; }

    Observed Run(const std::vector<std::string>& args, int nBoxes) {
        Observed seen;
        std::vector<std::string> storage{"startup_tests"};
        storage.insert(storage.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& s : storage)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        int argc = static_cast<int>(storage.size());
        {
            StartupApp app(seen, nBoxes);
            seen.exitCode = AfxWinMain(argc, argv.data());
        }
        return seen;
    }

    ScopedUserHome home;
    ScopedEnv path{"PATH", home.home() + "/none"};  // no desktop database tool is started
    ScopedTempDir dir;
    std::string familyFile = dir.file("family.evt");
    std::string workFile = dir.file("work.evt");
    std::string otherFormat = dir.file("other.evt");
    std::string goneFile = dir.file("gone.evt");
};

std::string Recent(const std::vector<std::string>& files) {
    std::string text = "[Recent File List]\n";
    for (std::size_t i = 0; i < files.size(); ++i)
        text += "File" + std::to_string(i + 1) + "=" + files[i] + "\n";
    return text;
}

TEST_F(StartupTest, TheStartUpRoad) {
    const std::string settings7 = "[Event Codes]\nWarning Days=7\nShow All=0\n";
    const std::string defaults = "[Event Codes]\nWarning Days=30\nShow All=0\n";
    using Strings = std::vector<std::string>;
    struct Case {
        const char* name;
        std::optional<std::string> profile;  // before the run; nullopt: no settings file
        Strings args;
        bool started;
        std::string shown;  // the document's path; empty for a new one
        Strings rows;
        int reads;
        QStringList messages;
        std::string profileAfter;  // "" where the run must leave the file as it was
    };
    const Case cases[] = {
        {"first run, no settings file", std::nullopt, {}, true, "", {}, 0, {}, defaults},
        {"last file present", settings7 + Recent({familyFile}), {}, true, familyFile, {"Mum"}, 1, {},
         settings7 + Recent({familyFile})},
        {"last file deleted: a new document, silently, and the name stays", defaults + Recent({goneFile, familyFile}),
         {}, true, "", {}, 0, {}, defaults + Recent({goneFile, familyFile})},
        // The open fails rather than leave another program's file open to be saved over.
        {"last file in another format: told, and not opened", defaults + Recent({otherFormat}), {}, true,
         "", {}, 1, {"This file format is not supported"}, defaults + Recent({otherFormat})},
        {"named file, another file is last: the named one is shown", settings7 + Recent({familyFile}), {workFile},
         true, workFile, {"Review"}, 1, {}, settings7 + Recent({workFile, familyFile})},
        {"named file is the last file: read once", defaults + Recent({familyFile}), {familyFile}, true, familyFile,
         {"Mum", "Wedding"}, 1, {}, defaults + Recent({familyFile})},
        {"named file, no last file", std::nullopt, {workFile}, true, workFile, {"Review", "Audit"}, 1, {},
         defaults + Recent({workFile})},
        {"named file that cannot be opened: told, then the end, settings kept", settings7 + Recent({familyFile}),
         {goneFile}, false, "", {}, 1, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(Profile());
        if (c.profile)
            WriteFileText(Profile(), *c.profile);
        const std::string before = ProfileText();

        const Observed seen = Run(c.args, c.started ? static_cast<int>(c.messages.size()) : 1);
        EXPECT_EQ(seen.started, c.started);
        EXPECT_EQ(seen.exitCode, 0);
        EXPECT_EQ(seen.windowsAtExit, 0) << "no window is left when the program ends";
        EXPECT_EQ(seen.reads, c.reads);
        if (c.started) {
            EXPECT_EQ(seen.pathName, c.shown);
            EXPECT_EQ(seen.rows, c.rows);
            EXPECT_EQ(seen.messages, c.messages);
            EXPECT_EQ(ProfileText(), c.profileAfter);
        } else {
            ASSERT_EQ(seen.messages.size(), 1);
            EXPECT_TRUE(seen.messages[0].contains(QString::fromStdString(goneFile))) << seen.messages[0].toStdString();
            EXPECT_EQ(ProfileText(), before) << "a failed start writes nothing over the user's settings";
        }
    }
}

// A start for a named file has no business with the last one: not a byte of it is read, so
// a last file on a hung mount or of 64 MiB costs that start nothing.
TEST_F(StartupTest, ANamedFileLeavesTheLastFileUnread) {
    WriteFileText(Profile(), Recent({familyFile}));
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, familyFile.c_str(), IN_OPEN | IN_ACCESS), 0);

    const Observed seen = Run({workFile}, 0);
    EXPECT_EQ(seen.pathName, workFile);
    alignas(inotify_event) char events[4096];
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "the last file was opened or read";
    ::close(watch);
}

// The compositor knows the window by its application id: the desktop entry's file id, not
// the executable's name (here "startup_tests"), or it finds neither entry nor icon.
TEST_F(StartupTest, TheWindowIsNamedAfterTheDesktopEntry) {
    const Observed seen = Run({}, 0);
    ASSERT_TRUE(seen.started);
    EXPECT_EQ(seen.appId, "yorvel32");
}

}  // namespace
