// The desktop registration after the window's first paint: never before it, never skipped.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/terminal/atlogin.h"
#include "app/window/eventsapp.h"
#include "model/datecode.h"
#include "model/eventlist.h"
#include "platform/qt/framewnd.h"
#include "resources/resource.h"
#include "tests/support/eventfiles.h"
#include "tests/support/testenv.h"

namespace fs = std::filesystem;

namespace {

// The real start, watched: whether the desktop entry was there when InitInstance returned
// and at the main window's first paint, and whether it came during the run.
class RegistrationApp : public CEventsApp {
public:
    // Takes the path of the desktop entry to watch for; the app only tests whether that file
    // exists and never reads it.
    RegistrationApp(std::string entry) : m_entry(std::move(entry)) {}

    bool InitInstance() override {
        // The base start runs first because the filter and the timer below need the main window it
        // makes.
        const bool started = CEventsApp::InitInstance();
        atInitInstance = fs::exists(m_entry);
        if (!started)
            return false;
        QCoreApplication::instance()->installEventFilter(&m_paints);
        m_paints.onPaint = [this](QObject* watched) {
            // Only the first paint of a widget inside the main window counts. Paints sent to other
            // windows, or to objects that are not widgets, are passed over.
            if (!painted && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == m_pMainWnd) {
                painted = true;
                atFirstPaint = fs::exists(m_entry);
            }
        };
        // Ends the run once the entry is there, or after 10 s.
        auto* poll = new QTimer(m_pMainWnd);
        m_clock.start();
        // Looks every 5 ms and exits through the ordinary menu command, so the run ends by the
        // same road as a user's exit.
        QObject::connect(poll, &QTimer::timeout, m_pMainWnd, [this] {
            duringRun = fs::exists(m_entry);
            if (duringRun || m_clock.elapsed() > 10000)
                m_pMainWnd->ExecuteCommand(ID_APP_EXIT);
        });
        poll->start(5);
        return true;
    }

    int ExitInstance() override {
        // Taken off before the base class winds down, so paints while closing no longer reach the
        // lambda. After a failed start no filter was installed, and Qt ignores the request.
        QCoreApplication::instance()->removeEventFilter(&m_paints);
        return CEventsApp::ExitInstance();
    }

    // The two values that must come out false start as true, and the two that must come out true
    // start as false.
    bool atInitInstance = true, painted = false, atFirstPaint = true, duringRun = false;

private:
    struct PaintFilter : QObject {
        std::function<void(QObject*)> onPaint;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint && onPaint)
                onPaint(watched);
            return false;
        }
    };
    std::string m_entry;
    PaintFilter m_paints;
    QElapsedTimer m_clock;
};

// Gives each test a home and an event file of its own, with today fixed so that the birthday is 5
// days away.
class StartupRegistrationTest : public ::testing::Test {
protected:
    void SetUp() override { SetTodayForTesting(20260105); }
    void TearDown() override { SetTodayForTesting(std::nullopt); }

    void WriteFamily(const char* who) {
        CEventList family;
        family.AddEvent(Birthday, 19600110, who);  // in 5 days
        WriteEventFile(lastFile, family);
    }

    ScopedUserHome home;
    ScopedEnv path{"PATH", home.home() + "/none"};  // no desktop database tool is started
    ScopedTempDir dir;
    std::string lastFile = dir.file("family.evt");
};

TEST_F(StartupRegistrationTest, TheDesktopRegistrationComesAfterTheFirstPaintAndIsNeverSkipped) {
    const std::string entry = home.dataDir() + "/applications/yorvel32.desktop";
    // The print request below needs an existing file to name.
    WriteFamily("Mum");
    // An autostart entry of the notification at login only, as an earlier version wrote it.
    const AutostartPlaces places = AutostartPlacesFromEnvironment();
    const std::string daily = AtLoginEntryText(AtLoginChoice::notify, "/opt/y/yorvel32");
    std::string earlier = daily;
    // Eight characters are the space and "--daily". If the current text did not contain them, find
    // would give npos and replace would throw, so the test cannot go on with an unchanged entry.
    earlier.replace(earlier.find(" --daily"), 8, "");
    fs::create_directories(places.userDir);
    // Written once, ahead of both cases, and not restored between them. The check after the loop
    // therefore speaks for the two starts together, not for either one.
    WriteFileText((places.userDir / kAutostartFileName).string(), earlier);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool window;
    };
    const Case cases[] = {
        {"a start with its window", {}, true},
        {"a start that ends without one (a print request)", {"/p", lastFile}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The desktop entry, unlike the autostart entry, is removed for each case, so each start
        // has to write it again.
        fs::remove(entry);
        std::vector<std::string> storage{"startup_registration_tests"};
        storage.insert(storage.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (std::string& arg : storage)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        // Counts the program name and the arguments but not the closing null: 1 for the plain
        // start, 3 for the print request.
        int argc = static_cast<int>(storage.size());
        RegistrationApp app(entry);
        AfxWinMain(argc, argv.data());
        EXPECT_FALSE(app.atInitInstance);
        // A start that ends without a window has no paint and no timer, so these flags keep their
        // initial values and are not checked.
        if (c.window) {
            EXPECT_TRUE(app.painted);
            EXPECT_FALSE(app.atFirstPaint);
            EXPECT_TRUE(app.duringRun);
        }
        EXPECT_TRUE(fs::exists(entry));
    }
    // The whole text is compared, so the start must put back the missing option and keep the rest,
    // including the program path /opt/y/yorvel32, as it was.
    EXPECT_EQ(ReadFileText((places.userDir / kAutostartFileName).string()), daily)
        << "made the daily reminder at the start, with the menu never opened";
}

}  // namespace
