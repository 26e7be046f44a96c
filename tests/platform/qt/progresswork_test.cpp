// Work the window waits for: off its thread, holding the window meanwhile, with a progress
// dialog that can stop it.
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/qt/progresswork.h"
#include "platform/qt/winapp.h"
#include "tests/support/modaldriver.h"

namespace {
using namespace std::chrono_literals;

// Looks at the window now and then from its own thread while the work runs.
struct WindowWatch {
    bool sawModal = false;
    bool sawNotModal = false;
    QTimer timer;
    WindowWatch() {
        // The timer fires on the window's thread, so a look happens only while an event loop runs
        // there. That the flags change at all shows the loop kept turning during the work.
        QObject::connect(&timer, &QTimer::timeout, [this] { (AfxIsModal() ? sawModal : sawNotModal) = true; });
        timer.start(20);
    }
};

TEST(ProgressWork, ShortWorkRunsOffTheWindowsThreadAndHoldsTheWindowWithoutADialog) {
    const std::thread::id windowThread = std::this_thread::get_id();
    std::thread::id workThread;
    bool requestRan = false, requestRanDuringWork = false;
    // Written by the work's thread and read by the request on the window's thread, so it is
    // atomic. The plain workThread is read only after the call has returned.
    std::atomic<bool> working{false};
    QObject context;
    WindowWatch watch;
    ModalDriver driver;  // fails the test for any dialog
    AfxRunWhenNoModal(&context, [&] {
        requestRan = true;
        requestRanDuringWork = working;
    });
    const bool finished = AfxRunWithProgress("Import", "Reading book.vcf...", [&](const AfxProgress& progress) {
        working = true;
        workThread = std::this_thread::get_id();
        // Five reports, 0 to 4, with 50 ms after each make about 250 ms of work: long enough for
        // several looks of the 20 ms timer, and well below the 1000 ms after which the dialog
        // shows.
        for (std::size_t done = 0; done <= 4; ++done) {
            EXPECT_TRUE(progress(done, 4));
            std::this_thread::sleep_for(50ms);
        }
        working = false;
    });
    EXPECT_TRUE(finished);
    EXPECT_NE(workThread, windowThread);
    EXPECT_TRUE(watch.sawModal) << "the window was held while the work ran";
    // Has to be checked before the qWait below, whose timer ticks find no modal state and would
    // set the flag.
    EXPECT_FALSE(watch.sawNotModal);
    EXPECT_FALSE(AfxIsModal());
    EXPECT_FALSE(requestRan) << "a request waits until the work has ended";
    // Turns the event loop so that the waiting request gets its chance to run.
    QTest::qWait(300);
    EXPECT_TRUE(requestRan);
    EXPECT_FALSE(requestRanDuringWork);
    EXPECT_TRUE(driver.seen().empty());
}

// Work that goes on until it is told to stop: past a second the dialog comes up, and its
// Cancel stops the work at its next report.
TEST(ProgressWork, CancelInTheDialogStopsLongWork) {
    QProgressDialog* seen = nullptr;
    int minimumDuration = 0;
    ModalDriver driver;
    driver.Then([&](QWidget* w) {
        seen = qobject_cast<QProgressDialog*>(w);
        ASSERT_NE(seen, nullptr);
        minimumDuration = seen->minimumDuration();
        EXPECT_EQ(seen->windowModality(), Qt::ApplicationModal);
        auto* cancel = seen->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), "Cancel");
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    std::atomic<int> reportsAfterStop{0};
    const auto start = std::chrono::steady_clock::now();
    const bool finished = AfxRunWithProgress("Import", "Reading book.vcf...", [&](const AfxProgress& progress) {
        std::size_t done = 0;
        // A million steps of 5 ms would take over 80 minutes, so the work cannot finish by itself.
        // The 20 s limit ends it if Cancel has no effect, and the 15 s check below then fails
        // instead of the test hanging.
        while (progress(done, 1000000) && std::chrono::steady_clock::now() - start < 20s) {
            ++done;
            std::this_thread::sleep_for(5ms);
        }
        // The loop ended on a report that said stop. Reporting once more shows that the answer
        // stays the same, which makes the count 1.
        if (progress(done, 1000000) == false)
            ++reportsAfterStop;
    });
    EXPECT_FALSE(finished);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 15s) << "the work stopped when told";
    ASSERT_EQ(driver.seen().size(), 1u);
    EXPECT_EQ(driver.seen()[0].title, "Import");
    EXPECT_EQ(minimumDuration, 1000);
    EXPECT_EQ(reportsAfterStop, 1) << "every report after Cancel says stop";
    EXPECT_FALSE(AfxIsModal());
}

// The exception is thrown on the work's thread and must come out of the call on the window's
// thread, with the modal hold released on that path too.
TEST(ProgressWork, AnErrorOfTheWorkReachesTheCaller) {
    EXPECT_THROW(AfxRunWithProgress("Import", "Reading book.vcf...",
                                    [](const AfxProgress&) { throw std::runtime_error("out of memory"); }),
                 std::runtime_error);
    EXPECT_FALSE(AfxIsModal());
}
}  // namespace
