// Ending without the user: SIGTERM and SIGHUP, the session manager's save request and its
// end. Unsaved events go to a recovery file, never over the user's file, and the next start
// says where they are.
#include <algorithm>
#include <ctime>
#include <csignal>
#include <filesystem>
#include <functional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/window/eventsapp.h"
#include "platform/core/settingskeys.h"
#include "document/eventsdoc.h"
#include "model/eventfile.h"
#include "model/eventlist.h"
#include "platform/core/archive.h"
#include "platform/qt/doctemplate.h"
#include "platform/qt/framewnd.h"
#include "platform/qt/view.h"
#include "resources/resource.h"
#include "tests/support/eventfiles.h"
#include "tests/support/modaldriver.h"
#include "tests/support/testenv.h"

namespace fs = std::filesystem;

namespace {
// Gives the permission bits together with the set-id and sticky bits, and 0 when stat fails, so a
// missing file fails a comparison with 0600 instead of passing unnoticed.
unsigned Mode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Adds nothing to CView; it is there to fill the view slot of the document template that
// SessionApp registers.
class PlainView : public CView {};

// The start-up stands in for the real one: the window, the user's file open and one event
// added but not saved; then the test's own step.
class SessionApp : public CEventsApp {
public:
    std::string file;
    // When false, the document stays as it was opened, so the end of the run meets nothing
    // unsaved.
    bool modify = true;
    // May be left empty; otherwise it runs once, from the event loop.
    std::function<void(SessionApp&)> then;

    // The order matters: the template must be registered before Doc() can reach a document through
    // it, and the file must be open before the event is added, so that the unsaved list holds the
    // file's events as well as the new one.
    bool InitInstance() override {
        LoadStdProfileSettings(settings::kRecentFileCount);
        AddDocTemplate(CSingleDocTemplate::For<CEventsDoc, CFrameWnd, PlainView>(IDR_MAINFRAME));
        OnFileNew();
        LoadEventSettings();
        OpenDocumentFile(file);
        if (modify) {
            Doc()->m_pEventList->AddEvent(Birthday, 19700101, "Not saved yet");
            // The event went straight into the list, so the document is marked as changed by hand;
            // the prompts and recovery files under test depend on that mark.
            Doc()->SetModifiedFlag();
        }
        // Set after LoadEventSettings, so that loading the 7 from the profile cannot undo it.
        // Finding 9 in the profile afterwards shows that the end of the run stored the settings.
        m_nWarningDays = 9;  // changed during the run, stored at the end
        // A zero timer fires only once the event loop is running, so the step meets the program as
        // a user would, not half way through its start. It captures this, so the app must outlive
        // the loop.
        if (then)
            QTimer::singleShot(0, QCoreApplication::instance(), [this] { then(*this); });
        return m_pMainWnd != nullptr;
    }
    // The cast is unchecked; it holds because InitInstance registers the template for CEventsDoc.
    // Usable only after that registration.
    CEventsDoc* Doc() const { return static_cast<CEventsDoc*>(GetDocTemplate()->GetDocument()); }
};

// Reads a file back through the program's own SerializeEventFile and returns the messages in list
// order, so a comparison checks the order as well as the content. The archive is only a view of
// the bytes, which therefore have to stay alive until the reading is done.
std::vector<std::string> Messages(const std::string& path) {
    CEventList list;
    const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
    CArchive ar{std::span<const std::uint8_t>(bytes)};
    SerializeEventFile(ar, list);
    std::vector<std::string> messages;
    // GetNext returns the current event and moves pos on; pos turns null after the last one, and
    // an empty list skips the loop.
    for (CEventList::POSITION pos = list.GetHeadPosition(); pos;)
        messages.emplace_back(list.GetNext(pos)->m_strMessage);
    return messages;
}

class SessionEndTest : public testing::Test {
protected:
    // Each test starts with one saved event, a copy of the file's bytes to prove later that it was
    // not touched, and a profile with Warning Days at 7, which differs from the 9 a run sets.
    void SetUp() override {
        file = WriteEvents(dir, "family.evt", {{Birthday, 19600315, "Mum"}});
        original = ReadFileBytes(file);
        WriteFileText(Profile(), "[Event Codes]\nWarning Days=7\n[Recent File List]\nFile1=" + file + "\n");
    }
    // The base name is the same app_tests that RunApp passes as the program name; the two have to
    // stay alike for the tests to look at the profile the run writes.
    std::string Profile() const { return home.configDir() + "/app_tests.INI"; }
    // Matches by name only, so links count too. An empty folder argument means the settings
    // folder, and the error code turns a folder that cannot be opened into an empty result instead
    // of an exception. Sorted, because directory order is unspecified.
    std::vector<std::string> RecoveryFiles(const std::string& folder = {}) const {
        std::vector<std::string> found;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder.empty() ? home.configDir() : folder, ec))
            if (entry.path().filename().string().starts_with("app_tests-recovered-"))
                found.push_back(entry.path().string());
        std::sort(found.begin(), found.end());
        return found;
    }
    // Runs the whole program and returns its exit code. The app is not handed to AfxWinMain, so it
    // must exist before the call. A test that wants another file than the fixture's sets app.file
    // first.
    int RunApp(SessionApp& app) {
        if (app.file.empty())
            app.file = file;
        int argc = 1;
        char name[] = "app_tests";
        char* argv[] = {name, nullptr};
        return AfxWinMain(argc, argv);
    }

    // A run ended by SIGTERM with an event unsaved; the recovery files then there.
    std::vector<std::string> EndedWithUnsavedEvents() {
        // The app is local, so it is gone before the caller builds the CEventsApp that plays the
        // next start.
        SessionApp app;
        app.then = [](SessionApp&) { ::kill(::getpid(), SIGTERM); };
        RunApp(app);
        return RecoveryFiles();
    }

    // Members are built in this order and destroyed in reverse: file takes its path from dir, so
    // dir has to be declared before it.
    ScopedUserHome home;
    ScopedTempDir dir;
    std::string file = dir.file("family.evt");
    std::vector<std::uint8_t> original;
};

TEST_F(SessionEndTest, ASignalKeepsUnsavedEventsInARecoveryFile) {
    struct Case {
        const char* name;
        int signal;
        bool modify;
        bool insideAMessageBox;
    };
    const Case cases[] = {
        {"SIGTERM", SIGTERM, true, false},
        {"SIGHUP", SIGHUP, true, false},
        {"SIGTERM while the save prompt of File Exit is open", SIGTERM, true, true},
        {"SIGTERM with nothing unsaved", SIGTERM, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Leftovers of the case before would spoil the count of one recovery file below.
        for (const std::string& old : RecoveryFiles())
            fs::remove(old);
        // The case before stored 9; without going back to 7 the check for 9 would pass even if
        // this run stored nothing.
        WriteFileText(Profile(), "[Event Codes]\nWarning Days=7\n[Recent File List]\nFile1=" + file + "\n");
        ModalDriver driver;
        bool boxReturned = false;
        {
            SessionApp app;
            app.modify = c.modify;
            const int signal = c.signal;
            // File Exit on a changed document opens the save prompt, and the driver raises the
            // signal while it is open. ExecuteCommand returns only when the prompt's own loop has
            // ended, which is what boxReturned records.
            if (c.insideAMessageBox) {
                driver.Then([signal](QWidget*) { ::kill(::getpid(), signal); });
                app.then = [&boxReturned](SessionApp& self) {
                    self.m_pMainWnd->ExecuteCommand(ID_APP_EXIT);
                    boxReturned = true;
                };
            } else {
                app.then = [signal](SessionApp&) { ::kill(::getpid(), signal); };
            }
            EXPECT_EQ(RunApp(app), 0);
            EXPECT_EQ(app.m_pMainWnd, nullptr);
        }
        EXPECT_EQ(boxReturned, c.insideAMessageBox) << "the modal loop ended too";
        if (c.insideAMessageBox) {
            // An assertion that stops the test, since the next line reads the first entry.
            ASSERT_EQ(driver.seen().size(), 1u);
            EXPECT_EQ(driver.seen()[0].text, "Save changes to family.evt?");
        }
        EXPECT_EQ(ReadFileBytes(file), original) << "the user's file is not written over";

        const std::vector<std::string> recovered = RecoveryFiles();
        const std::string settings = ReadFileText(Profile());
        EXPECT_NE(settings.find("Warning Days=9\n"), std::string::npos) << settings;
        EXPECT_NE(settings.find("[Recent File List]\nFile1=" + file + "\n"), std::string::npos) << settings;
        // With nothing unsaved, neither a file nor a record of one may appear, though the settings
        // are still stored.
        if (!c.modify) {
            EXPECT_TRUE(recovered.empty());
            EXPECT_EQ(settings.find("Recovered"), std::string::npos) << settings;
            continue;
        }
        ASSERT_EQ(recovered.size(), 1u);
        // The recovery file holds the whole list, the saved event as well as the new one, so it
        // can stand in for the user's file.
        EXPECT_EQ(Messages(recovered[0]), (std::vector<std::string>{"Not saved yet", "Mum"}));
        EXPECT_EQ(Mode(recovered[0]), 0600u) << "the user's events, for the user alone";
        EXPECT_NE(settings.find("[Recovered Events]\nFile1=" + recovered[0] + "\n"), std::string::npos) << settings;
        // The search runs from the recent file list to the end of the text, so it also requires
        // the [Recovered Events] section to stand ahead of that list.
        EXPECT_EQ(settings.find("recovered-", settings.find("[Recent File List]")), std::string::npos)
            << "the recovery file is not a recent file";
    }
}

// The signal from outside, as a session or a service manager sends it, to a process of its own.
TEST_F(SessionEndTest, SigtermFromAnotherProcess) {
    const std::string ready = dir.file("ready");
    // The child inherits the fixture's folders and environment, so the parent can check the files
    // it leaves behind.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Declared outside the block so that the app is destroyed before _exit, which runs no
        // destructors itself. It also keeps the child from returning into the test runner and from
        // tearing down its copies of home and dir while the parent still needs the folders.
        int code;
        {
            SessionApp app;
            // Written from the event loop, so once the file exists the child has finished its
            // start and the parent may send the signal.
            app.then = [&ready](SessionApp&) { WriteFileText(ready, "running"); };
            code = RunApp(app);
        }
        ::_exit(code);
    }
    ASSERT_GT(pid, 0);
    // Waits for at most 1000 pauses of 10 ms, about ten seconds, before giving up.
    for (int i = 0; i < 1000 && !fs::exists(ready); ++i)
        ::usleep(10000);
    ASSERT_TRUE(fs::exists(ready)) << "the child never got to its event loop";
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A process killed by the default action of SIGTERM has no exit code, so this has to hold
    // before WEXITSTATUS means anything.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself, not by the program";
    EXPECT_EQ(WEXITSTATUS(status), 0);

    EXPECT_EQ(ReadFileBytes(file), original);
    const std::vector<std::string> recovered = RecoveryFiles();
    ASSERT_EQ(recovered.size(), 1u);
    EXPECT_EQ(Messages(recovered[0]), (std::vector<std::string>{"Not saved yet", "Mum"}));
    const std::string settings = ReadFileText(Profile());
    EXPECT_NE(settings.find("Warning Days=9\n"), std::string::npos) << settings;
    EXPECT_NE(settings.find("[Recovered Events]\nFile1=" + recovered[0] + "\n"), std::string::npos) << settings;
}

// A settings folder that cannot be written: the events go to the first place that can take
// them, and the next start names it. With no place at all the end is still clean.
TEST_F(SessionEndTest, ARecoveryGoesToTheFirstPlaceThatCanBeWritten) {
    struct Case {
        const char* name;
        bool stateBlocked, homeBlocked;
        std::string folder;  // where the events go; empty for nowhere
    };
    const std::string stateFolder = home.stateDir() + "/app_tests";
    const Case cases[] = {
        {"the state folder", false, false, stateFolder},
        {"the home folder", true, false, home.home()},
        {"nowhere", true, true, ""},
    };
    // A file stands where the folders should be made.
    WriteFileText(dir.file("not-a-folder"), "");
    // No folder can be made below a regular file, whatever the permissions, so this blocks the
    // settings folder even when the tests run as root.
    ScopedEnv config("XDG_CONFIG_HOME", dir.file("not-a-folder/config"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each case and put back at its end, so one case's blocked folders do not
        // reach the next.
        ScopedEnv state("XDG_STATE_HOME", c.stateBlocked ? dir.file("not-a-folder/state") : home.stateDir());
        ScopedEnv homeVar("HOME", c.homeBlocked ? dir.file("not-a-folder/home") : home.home());
        testing::internal::CaptureStderr();
        {
            SessionApp app;
            app.then = [](SessionApp&) { ::kill(::getpid(), SIGTERM); };
            EXPECT_EQ(RunApp(app), 0);
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(ReadFileBytes(file), original) << "never the user's file instead";
        if (c.folder.empty()) {
            const auto at = err.find("app_tests: the unsaved events could not be kept: ");
            ASSERT_NE(at, std::string::npos) << err;
            // Cuts out the single message line, so the loop below proves that one line names the
            // three places, not that they are scattered over the output.
            const std::string line = err.substr(at, err.find('\n', at) - at);
            for (const char* place :
                 {"not-a-folder/config/", "not-a-folder/state/app_tests/", "not-a-folder/home/"})
                EXPECT_NE(line.find(dir.file(place)), std::string::npos) << "each place and why: " << line;
            continue;
        }
        const std::vector<std::string> recovered = RecoveryFiles(c.folder);
        ASSERT_EQ(recovered.size(), 1u);
        EXPECT_EQ(Messages(recovered[0]), (std::vector<std::string>{"Not saved yet", "Mum"}));
        EXPECT_EQ(Mode(recovered[0]), 0600u);
        // Checked only here because the program makes this folder itself, while the home folder
        // was there before.
        if (c.folder == stateFolder) {
            EXPECT_EQ(Mode(stateFolder), 0700u) << "made private";
        }
        EXPECT_NE(err.find("the unsaved events were kept in " + recovered[0] + "\n"), std::string::npos) << err;

        // The environment is still the one of this case, so there is no profile to read a record
        // from: the next start has to find the file by looking in the places themselves.
        CEventsApp next;
        next.InitNames();
        ModalDriver driver;
        driver.Answer(QMessageBox::Ok);
        next.ShowRecoveryNotice();
        ASSERT_EQ(driver.seen().size(), 1u);
        EXPECT_NE(driver.seen()[0].text.toStdString().find("saved in:\n" + recovered[0] + "\n"), std::string::npos)
            << driver.seen()[0].text.toStdString();
        fs::remove(recovered[0]);
    }
}

TEST_F(SessionEndTest, TheNextStartTellsOnceWhereTheEventsAre) {
    const std::vector<std::string> recovered = EndedWithUnsavedEvents();
    ASSERT_EQ(recovered.size(), 1u);

    // Only the names are set up, without a run; that is enough for reading the profile and showing
    // the notice.
    CEventsApp next;
    next.InitNames();
    EXPECT_EQ(next.GetPendingRecoveryFiles(), recovered);
    ModalDriver driver;
    driver.Answer(QMessageBox::Ok);
    next.ShowRecoveryNotice();
    ASSERT_EQ(driver.seen().size(), 1u);
    EXPECT_EQ(driver.seen()[0].title, "Yorvel");
    EXPECT_EQ(driver.seen()[0].text.toStdString(),
              "Yorvel was ended while it had unsaved changes to " + file + ". Those events were saved in:\n" +
                  recovered[0] + "\n\nTo keep them, open that file and save it with Save As.");

    EXPECT_TRUE(next.GetPendingRecoveryFiles().empty());
    const std::string settings = ReadFileText(Profile());
    EXPECT_EQ(settings.find("[Recovered Events]"), std::string::npos) << settings;
    // Telling moves the record from one section to the other instead of dropping it. The origin
    // stays beside the file under the same number, so the program still knows where the events
    // came from.
    EXPECT_NE(settings.find("[Recovery Files Told]\nFile1=" + recovered[0] + "\nOrigin1=" + file + "\n"),
              std::string::npos)
        << settings;
    // No answer is queued for this call; a second notice would raise the count.
    next.ShowRecoveryNotice();
    EXPECT_EQ(driver.seen().size(), 1u) << "told once";
    EXPECT_TRUE(fs::exists(recovered[0])) << "the events themselves stay";
}

// The recovery file opened later: Save As proposes the file the events came from, and once
// they are saved there the recovery file, its record and its recent-file entry go. Saving it
// under its own name keeps it.
TEST_F(SessionEndTest, SaveAsOfARecoveryFileProposesItsOriginAndThenRemovesIt) {
    const std::vector<std::string> recovered = EndedWithUnsavedEvents();
    ASSERT_EQ(recovered.size(), 1u);
    // The answers are queued in the order the dialogs open: 0 is the notice, 1 and 2 are the first
    // Save As and its overwrite question, 3 and 4 the second pair.
    ModalDriver driver;
    driver.Answer(QMessageBox::Ok);  // the notice
    driver.ChooseFile(QString::fromStdString(recovered[0])).Answer(QMessageBox::Yes);
    driver.ChooseFile(QString::fromStdString(file)).Answer(QMessageBox::Yes);  // over the old file
    {
        SessionApp app;
        // The recovery file is opened as the document, with no event added, so what is saved over
        // the user's file is just what was recovered.
        app.file = recovered[0];
        app.modify = false;
        app.then = [](SessionApp& self) {
            self.ShowRecoveryNotice();
            self.m_pMainWnd->ExecuteCommand(ID_FILE_SAVE_AS);  // under its own name
            // Saving under its own name is also a completed Save As, so this guards against
            // removing the file the document now lives in.
            EXPECT_TRUE(fs::exists(self.Doc()->GetPathName()));
            self.m_pMainWnd->ExecuteCommand(ID_FILE_SAVE_AS);
            self.m_pMainWnd->ExecuteCommand(ID_APP_EXIT);
        };
        RunApp(app);
    }
    // Five and no more: leaving after the second save must not bring up a save prompt.
    ASSERT_EQ(driver.seen().size(), 5u);
    for (const std::size_t dialog : {1u, 3u}) {
        EXPECT_EQ(driver.seen()[dialog].title, "Save As");
        EXPECT_EQ(driver.seen()[dialog].text, "family.evt");
        EXPECT_EQ(fs::path(driver.seen()[dialog].directory.toStdString()), fs::path(file).parent_path());
    }
    EXPECT_EQ(Messages(file), (std::vector<std::string>{"Not saved yet", "Mum"}));
    EXPECT_FALSE(fs::exists(recovered[0])) << "its events are safe in the user's file";
    const std::string settings = ReadFileText(Profile());
    EXPECT_EQ(settings.find("recovered-"), std::string::npos) << settings;
}

// A hung holder of the settings lock: the recovery file is written all the same, and the next
// start finds it without its record and tells it once.
TEST_F(SessionEndTest, ARecoveryWhoseRecordCouldNotBeWrittenIsToldOnce) {
    {
        // flock locks belong to the open file, not to the process, so this descriptor shuts out
        // the app's own one although both are in the same process. It is held until after RunApp
        // returns, so the run has to end without ever getting the lock.
        const int other = ::open((Profile() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(other, 0);
        ASSERT_EQ(::flock(other, LOCK_EX), 0);
        SessionApp app;
        app.then = [](SessionApp&) { ::kill(::getpid(), SIGTERM); };
        EXPECT_EQ(RunApp(app), 0);
        ::close(other);
    }
    const std::vector<std::string> recovered = RecoveryFiles();
    ASSERT_EQ(recovered.size(), 1u);
    EXPECT_EQ(Messages(recovered[0]), (std::vector<std::string>{"Not saved yet", "Mum"}));
    // Without this the rest would prove nothing, because the next start could simply read the
    // record.
    ASSERT_EQ(ReadFileText(Profile()).find("Recovered"), std::string::npos) << "no record could be written";

    // The first pass has to show the notice; the second is a fresh start that must stay silent, so
    // it gets no answer.
    for (const bool told : {false, true}) {
        SCOPED_TRACE(told ? "the start after" : "the next start");
        CEventsApp next;
        next.InitNames();
        ModalDriver driver;
        if (!told)
            driver.Answer(QMessageBox::Ok);
        next.ShowRecoveryNotice();
        ASSERT_EQ(driver.seen().size(), told ? 0u : 1u);
        if (!told) {
            EXPECT_NE(driver.seen()[0].text.indexOf(QString::fromStdString(recovered[0])), -1);
        }
    }
}

// The session ends while the start tells of earlier recovery files: the notice it closed and
// those never shown are told at the next start.
TEST_F(SessionEndTest, AnEndDuringTheNoticesKeepsThoseNotShown) {
    std::vector<std::string> files;
    std::string recorded;
    for (int run = 1; run <= 3; ++run) {
        // Run 1 gives app_tests-recovered-20261201-080000.evt, runs 2 and 3 the two days after.
        files.push_back(home.configDir() + "/app_tests-recovered-2026120" + std::to_string(run) + "-080000.evt");
        WriteFileText(files.back(), "");
        recorded += "File" + std::to_string(run) + "=" + files.back() + "\n";
    }
    WriteFileText(Profile(), "[Recent File List]\nFile1=" + file + "\n[Recovered Events]\n" + recorded);
    ModalDriver driver;
    // The first notice is answered with OK; the signal arrives while the second is open, so the
    // third never opens. Two dialogs are seen, and files 2 and 3 stay pending.
    driver.Answer(QMessageBox::Ok).Then([](QWidget*) { ::kill(::getpid(), SIGTERM); });
    {
        SessionApp app;
        // An unsaved event would add a recovery file of this run to the pending ones.
        app.modify = false;
        app.then = [](SessionApp& self) { self.ShowRecoveryNotice(); };
        EXPECT_EQ(RunApp(app), 0);
    }
    ASSERT_EQ(driver.seen().size(), 2u);
    CEventsApp next;
    next.InitNames();
    EXPECT_EQ(next.GetPendingRecoveryFiles(), (std::vector<std::string>{files[1], files[2]}));
}

// A name already taken, even by a link that leads nowhere, is passed over: the events are
// never written through it, nor over what another program just saved.
TEST_F(SessionEndTest, ALinkAtTheRecoveryNameIsNotWrittenThrough) {
    std::vector<std::string> planted;
    // The recovery name carries the time to the second, so links are planted for twenty seconds
    // from now, 0 to 19, and the run meets a taken name whichever of them it ends in.
    const std::time_t start = std::time(nullptr);
    for (std::time_t t = start; t < start + 20; ++t) {
        std::tm local{};
        localtime_r(&t, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        planted.push_back(dir.file("planted-" + std::to_string(t - start)));
        // The targets do not exist: opening such a link for creation in the ordinary way would
        // create the target, and that is what the check after the run looks for.
        fs::create_symlink(planted.back(), home.configDir() + "/app_tests-recovered-" + stamp + ".evt");
    }
    SessionApp app;
    app.then = [](SessionApp&) { ::kill(::getpid(), SIGTERM); };
    RunApp(app);
    for (const std::string& target : planted)
        EXPECT_FALSE(fs::exists(target)) << "written through the link to " << target;
    std::vector<std::string> regular;
    // symlink_status looks at the link itself, not at its target, so the planted links drop out
    // and only the file really written is left.
    for (const std::string& path : RecoveryFiles())
        if (fs::is_regular_file(fs::symlink_status(path)))
            regular.push_back(path);
    ASSERT_EQ(regular.size(), 1u);
    EXPECT_EQ(Messages(regular[0]), (std::vector<std::string>{"Not saved yet", "Mum"}));
}

// The two runs can end within the same second and so want the same name; the second then has to
// take another one. Neither run shows the notice, so both records stay pending.
TEST_F(SessionEndTest, TwoEndedRunsAreBothTold) {
    for (int run = 0; run < 2; ++run) {
        SessionApp app;
        app.then = [](SessionApp&) { ::kill(::getpid(), SIGTERM); };
        RunApp(app);
    }
    const std::vector<std::string> recovered = RecoveryFiles();
    ASSERT_EQ(recovered.size(), 2u) << "a second file, not one written over the first";
    CEventsApp next;
    next.InitNames();
    EXPECT_EQ(next.GetPendingRecoveryFiles().size(), 2u);
}

TEST_F(SessionEndTest, TheSessionManagersRequestAsksTheSavePrompt) {
    struct Case {
        const char* name;
        bool mayAsk;
        // Empty when no prompt may appear, which is also the expected number of dialogs, 0 instead
        // of 1.
        std::optional<QMessageBox::StandardButton> answer;
        bool mayEnd;
        std::vector<std::string> fileAfter;  // the user's file
        bool recoveryFile;
    };
    const Case cases[] = {
        {"Cancel refuses the end", true, QMessageBox::Cancel, false, {"Mum"}, false},
        {"No drops the changes", true, QMessageBox::No, true, {"Mum"}, false},
        {"Yes saves them", true, QMessageBox::Yes, true, {"Not saved yet", "Mum"}, false},
        {"nobody may be asked", false, std::nullopt, true, {"Mum"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The Yes case writes over the user's file, so its first content is put back before each
        // case.
        WriteFileBytes(file, original);
        for (const std::string& old : RecoveryFiles())
            fs::remove(old);
        SessionApp app;
        app.InitNames();
        app.file = file;
        // The app is started by hand, without AfxWinMain, so no event loop runs and
        // QueryEndSession can be called directly and its result read.
        ASSERT_TRUE(app.InitInstance());
        ModalDriver driver;
        if (c.answer)
            driver.Answer(*c.answer);
        EXPECT_EQ(app.QueryEndSession(c.mayAsk), c.mayEnd);
        EXPECT_EQ(driver.seen().size(), c.answer ? 1u : 0u);
        EXPECT_EQ(Messages(file), c.fileAfter);
        EXPECT_EQ(RecoveryFiles().size(), c.recoveryFile ? 1u : 0u);
        EXPECT_FALSE(app.IsEndingSession()) << "the end itself comes later";
        // After Cancel the document still has its changes, and the driver has no answer left;
        // clearing the mark lets the documents close without a prompt.
        app.Doc()->SetModifiedFlag(false);
        app.CloseAllDocuments();
    }
}

// The session's end arrives as a Quit event; once the user has answered the prompt nothing
// more is asked or written, otherwise the changes are kept as for a signal.
TEST_F(SessionEndTest, TheSessionsEndClosesWithoutAskingAgain) {
    struct Case {
        const char* name;
        bool answered;    // the session manager's request came first and the user said No
        bool inputAfter;  // and then the user went on working
        bool recovered;
    };
    const Case cases[] = {
        {"after the prompt", true, false, false},
        {"without a prompt", false, false, true},
        {"after the prompt and more work", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& old : RecoveryFiles())
            fs::remove(old);
        ModalDriver driver;
        if (c.answered)
            driver.Answer(QMessageBox::No);
        {
            SessionApp app;
            // The step runs inside RunApp, while c is still alive, so capturing it by reference is
            // fine.
            app.then = [&c](SessionApp& self) {
                if (c.answered) {
                    EXPECT_TRUE(self.QueryEndSession(true));
                }
                // The release of the key that answered the prompt is not more work.
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
                // sendEvent delivers at once, so the order is fixed: the answer, the key release,
                // perhaps a key press, then the end.
                QCoreApplication::sendEvent(self.m_pMainWnd, &release);
                if (c.inputAfter) {
                    // A key press after the prompt makes the earlier No out of date: the user may
                    // have changed something since, so the events have to be kept after all.
                    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
                    QCoreApplication::sendEvent(self.m_pMainWnd, &key);
                }
                // Sent to the application object from within the loop, in place of the signal the
                // other tests use; RunApp still has to return 0.
                QEvent quit(QEvent::Quit);
                QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
            };
            EXPECT_EQ(RunApp(app), 0);
        }
        EXPECT_EQ(driver.seen().size(), c.answered ? 1u : 0u) << "one prompt at most";
        EXPECT_EQ(ReadFileBytes(file), original);
        EXPECT_EQ(RecoveryFiles().size(), c.recovered ? 1u : 0u);
        // The settings are stored whether or not the changes were dropped.
        EXPECT_NE(ReadFileText(Profile()).find("Warning Days=9\n"), std::string::npos);
    }
}
}  // namespace
