// Work moved off the start's road. The last file read ahead on a worker while the window is
// built: whatever happens to the file between that read and the start's own open of it, the
// start shows what it showed without the worker, with the same messages at the same step.
// The desktop registration after the window's first paint: never before it, never skipped.
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/window/eventsapp.h"
#include "model/datecode.h"
#include "model/eventlist.h"
#include "platform/core/filepreread.h"
#include "platform/qt/doctemplate.h"
#include "platform/qt/document.h"
#include "platform/qt/framewnd.h"
#include "resources/resource.h"
#include "tests/support/eventfiles.h"
#include "tests/support/modaldriver.h"
#include "tests/support/testenv.h"
#include "ui/eventsview.h"

namespace fs = std::filesystem;

namespace {

// The outcome of one start. The defaulted comparison covers all four fields, so a run with the
// worker and one without it can be held against each other in a single check.
struct Observed {
    std::string pathName;
    std::vector<std::string> rows;
    // Stays empty as well when the start never comes to an open, so an empty list alone does not
    // show that an open took place.
    QStringList messagesBeforeOpen;  // boxes shown before the last file's open began
    QStringList messagesAfter;       // by the end of the start
    bool operator==(const Observed&) const = default;
};

// GoogleTest uses this to print both runs when a comparison fails, and the checks below stream it
// into their own messages.
std::ostream& operator<<(std::ostream& out, const Observed& o) {
    out << "path '" << o.pathName << "' rows";
    for (const std::string& row : o.rows)
        out << " '" << row << "'";
    out << " boxes before the open " << o.messagesBeforeOpen.join(" | ").toStdString() << "; in all "
        << o.messagesAfter.join(" | ").toStdString();
    return out;
}

// The real start, with meanwhile run once the worker has read (or when there is no worker,
// at the same moment), before InitInstance's first step.
class ReadAheadApp : public CEventsApp {
public:
    // seen is kept as a reference and written during the run, so it must outlive the app.
    ReadAheadApp(Observed& seen, bool bReadAhead, std::function<void()> meanwhile, int nBoxes)
        : m_seen(seen), m_bReadAhead(bReadAhead), m_meanwhile(std::move(meanwhile)), m_nBoxes(nBoxes) {}

    // Without the base call no worker is started here, which is why InitInstance tests
    // m_pReadAhead before waiting on it.
    void StartReadingAhead() override {
        if (m_bReadAhead)
            CEventsApp::StartReadingAhead();
    }

    bool InitInstance() override {
        // Waiting first fixes the order: the worker is done before meanwhile touches the file.
        // Without the wait the two would race and a case could test either order.
        if (m_pReadAhead)
            m_pReadAhead->Wait();
        m_meanwhile();
        // Made here and not in the constructor, because the app object is built before AfxWinMain
        // runs. It has to exist before the base InitInstance, whose open may show a box and whose
        // OpenDocumentFile call reads m_driver.
        m_driver = std::make_unique<ModalDriver>();
        for (int i = 0; i < m_nBoxes; ++i)
            m_driver->Answer(QMessageBox::Ok);
        const bool started = CEventsApp::InitInstance();
        if (CDocument* doc = GetDocTemplate()->GetDocument())
            m_seen.pathName = doc->GetPathName();
        // With no view the cast gives null and rows stays empty. Column 4 holds the event's
        // message, such as "Mum".
        if (auto* view = dynamic_cast<CEventsView*>(static_cast<CEventsViewLink*>(g_pEventsView))) {
            for (int i = 0; i < view->m_listEvents.GetItemCount(); ++i)
                m_seen.rows.push_back(view->m_listEvents.GetItemText(i, 4));
        }
        m_seen.messagesAfter = m_driver->texts();
        // The zero timer can fire only once the event loop runs, so the exit command comes after
        // InitInstance has returned. With the main window as context, the call is dropped if that
        // window is destroyed first.
        if (started)
            QTimer::singleShot(0, m_pMainWnd, [this] { m_pMainWnd->ExecuteCommand(ID_APP_EXIT); });
        return started;
    }

    int ExitInstance() override {
        m_driver.reset();
        return CEventsApp::ExitInstance();
    }

    // Takes the boxes shown so far before handing on to the real open, so a box raised by the open
    // itself appears only in messagesAfter. A second open would overwrite the first snapshot.
    CDocument* OpenDocumentFile(const std::string& fileName) override {
        m_seen.messagesBeforeOpen = m_driver->texts();
        return CEventsApp::OpenDocumentFile(fileName);
    }

private:
    Observed& m_seen;
    bool m_bReadAhead;
    std::function<void()> m_meanwhile;
    int m_nBoxes;
    std::unique_ptr<ModalDriver> m_driver;
};

class StartupReadAheadTest : public ::testing::Test {
protected:
    // Fixes today at 5 January 2026, so the birthday on 10 January is always 5 days ahead and its
    // row does not depend on the day the test runs.
    void SetUp() override { SetTodayForTesting(20260105); }
    void TearDown() override {
        SetTodayForTesting(std::nullopt);
        Unlock();
    }

    void WriteFamily(const char* who) {
        CEventList family;
        family.AddEvent(Birthday, 19600110, who);  // in 5 days
        WriteEventFile(lastFile, family);
    }
    // A flock lock belongs to the open file description, not to the process. The start's own open
    // of the same file therefore meets this lock as it would another program's, although both run
    // in one process.
    void LockAsWriter() {
        m_lockFd = ::open(lastFile.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(m_lockFd, 0);
        ASSERT_EQ(::flock(m_lockFd, LOCK_EX), 0);
    }
    // Closing the descriptor gives up the lock. Setting it to -1 makes a second call do nothing,
    // so both Run and TearDown may call this.
    void Unlock() {
        if (m_lockFd >= 0)
            ::close(m_lockFd);
        m_lockFd = -1;
    }

    // Does one complete start. before runs ahead of the app's construction, meanwhile inside
    // InitInstance. The settings and the event file are written anew each time, since the previous
    // run may have removed, replaced or changed them.
    Observed Run(bool bReadAhead, const std::function<void()>& before, const std::function<void()>& meanwhile,
                 int nBoxes) {
        WriteFileText(home.configDir() + "/startup_readahead_tests.INI", "[Recent File List]\nFile1=" + lastFile + "\n");
        WriteFamily("Mum");
        before();
        Observed seen;
        std::vector<std::string> storage{"startup_readahead_tests"};
        std::vector<char*> argv{storage[0].data(), nullptr};
        int argc = 1;
        {
            ReadAheadApp app(seen, bReadAhead, meanwhile, nBoxes);
            AfxWinMain(argc, argv.data());
        }
        Unlock();
        return seen;
    }

    // Members are initialised in the order declared: path is built from home and lastFile from
    // dir, so neither pair may be swapped.
    ScopedUserHome home;
    ScopedEnv path{"PATH", home.home() + "/none"};  // no desktop database tool is started
    ScopedTempDir dir;
    std::string lastFile = dir.file("family.evt");
    int m_lockFd = -1;
};

TEST_F(StartupReadAheadTest, WhatBefallsTheLastFileMeanwhileIsSeenAsWithoutTheWorker) {
    const auto nothing = [] {};
    struct Case {
        const char* name;
        std::function<void()> before;     // before the worker reads
        std::function<void()> meanwhile;  // after it has read, before the start's open
        std::vector<std::string> rows;
        bool told;  // a message box, during the open
    };
    const Case cases[] = {
        {"left alone", nothing, nothing, {"Mum"}, false},
        {"gone before the worker reads it", [&] { fs::remove(lastFile); }, nothing, {}, false},
        {"removed after the worker read it", nothing, [&] { fs::remove(lastFile); }, {}, false},
        {"replaced by a new version after the worker read it", nothing, [&] {
             // The new version is written under another name and renamed over the last file, so
             // the path leads to a different file from the one the worker read. Showing "Mum" here
             // would mean that the stale read was used.
             const std::string next = dir.file("next.evt");
             CEventList family;
             family.AddEvent(Birthday, 19600110, "Dad");
             WriteEventFile(next, family);
             fs::rename(next, lastFile);
         }, {"Dad"}, false},
        {"locked by a writer while the worker reads it", [&] { LockAsWriter(); }, nothing, {}, true},
        {"locked by a writer after the worker read it", nothing, [&] { LockAsWriter(); }, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The run without the worker gives the yardstick for the run with it.
        const Observed today = Run(false, c.before, c.meanwhile, c.told ? 1 : 0);
        const Observed ahead = Run(true, c.before, c.meanwhile, c.told ? 1 : 0);
        EXPECT_EQ(ahead, today);
        // Agreement alone would also hold if both runs were wrong in the same way, so the rows are
        // checked against fixed values too.
        EXPECT_EQ(ahead.rows, c.rows);
        EXPECT_TRUE(ahead.messagesBeforeOpen.isEmpty()) << ahead;
        // Has to stop the test on a wrong count, because the next check reads element 0.
        ASSERT_EQ(ahead.messagesAfter.size(), c.told ? 1 : 0) << ahead;
        if (c.told) {
            EXPECT_TRUE(ahead.messagesAfter[0].contains(QString::fromStdString(lastFile))) << ahead;
        }
    }
}

// The real start, watched: whether the desktop entry was there when InitInstance returned
// and at the main window's first paint, and whether it came during the run.
class RegistrationApp : public CEventsApp {
public:
    RegistrationApp(std::string entry) : m_entry(std::move(entry)) {}

    bool InitInstance() override {
        const bool started = CEventsApp::InitInstance();
        // Noted before the early return, so a start that ends without a window is checked as well.
        atInitInstance = fs::exists(m_entry);
        if (!started)
            return false;
        // A filter on the application object sees events for all objects of this thread before
        // their receivers do, so the entry is looked for before the first paint is carried out.
        QCoreApplication::instance()->installEventFilter(&m_paints);
        m_paints.onPaint = [this](QObject* watched) {
            // Child widgets get paint events of their own, hence the comparison by window(). The
            // isWidgetType test makes the cast valid, and painted keeps later paints from
            // overwriting the first answer.
            if (!painted && watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == m_pMainWnd) {
                painted = true;
                atFirstPaint = fs::exists(m_entry);
            }
        };
        // Ends the run once the entry is there, or after 10 s.
        auto* poll = new QTimer(m_pMainWnd);
        m_clock.start();
        QObject::connect(poll, &QTimer::timeout, m_pMainWnd, [this] {
            // If the time limit passes first, duringRun is still false and the test fails instead
            // of hanging.
            duringRun = fs::exists(m_entry);
            if (duringRun || m_clock.elapsed() > 10000)
                m_pMainWnd->ExecuteCommand(ID_APP_EXIT);
        });
        poll->start(5);
        return true;
    }

    int ExitInstance() override {
        QCoreApplication::instance()->removeEventFilter(&m_paints);
        return CEventsApp::ExitInstance();
    }

    // Each flag starts at the value that fails its check, so a step that never ran cannot pass for
    // a success.
    bool atInitInstance = true, painted = false, atFirstPaint = true, duringRun = false;

private:
    struct PaintFilter : QObject {
        std::function<void(QObject*)> onPaint;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint && onPaint)
                onPaint(watched);
            // Lets the event go on to its receiver; true would swallow the paint.
            return false;
        }
    };
    std::string m_entry;
    PaintFilter m_paints;
    QElapsedTimer m_clock;
};

TEST_F(StartupReadAheadTest, TheDesktopRegistrationComesAfterTheFirstPaintAndIsNeverSkipped) {
    const std::string entry = home.dataDir() + "/applications/yorvel32.desktop";
    WriteFamily("Mum");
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
        // Clears what the previous case left, so the entry found later comes from this run.
        // Removing a file that does not exist is no error.
        fs::remove(entry);
        std::vector<std::string> storage{"startup_readahead_tests"};
        storage.insert(storage.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        // The pointers lead into storage, which must be complete by now: a later insertion could
        // move the strings.
        for (std::string& arg : storage)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        int argc = static_cast<int>(storage.size());
        RegistrationApp app(entry);
        AfxWinMain(argc, argv.data());
        EXPECT_FALSE(app.atInitInstance);
        if (c.window) {
            EXPECT_TRUE(app.painted);
            EXPECT_FALSE(app.atFirstPaint);
            EXPECT_TRUE(app.duringRun);
        }
        // Checked after AfxWinMain has returned, which also covers the start without a window,
        // where no timer watches for the entry.
        EXPECT_TRUE(fs::exists(entry));
    }
}

}  // namespace
