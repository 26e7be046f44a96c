#include "platform/qt/progresswork.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <thread>

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include "platform/qt/qstringconv.h"
#include "platform/qt/waitcursor.h"
#include "platform/qt/winapp.h"

namespace {
// The dialog's scale: a total in bytes need not fit an int.
constexpr int kSteps = 1000;
constexpr int kShowAfterMs = 1000;
constexpr int kPollMs = 100;

std::function<void(const AfxProgress&)> g_prelude;

// What the two threads share; the work's thread writes the figures, the window's reads them.
struct WorkState {
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    std::atomic<std::size_t> done{0};
    std::atomic<std::size_t> total{0};
    std::exception_ptr error;  // read only after the join
};
}  // namespace

void AfxSetProgressWorkPreludeForTesting(std::function<void(const AfxProgress&)> prelude) {
    g_prelude = std::move(prelude);
}

bool AfxRunWithProgress(const std::string& title, const std::string& label,
                        const std::function<void(const AfxProgress&)>& work) {
    const CModalWork modal;
    std::optional<CWaitCursor> wait;
    wait.emplace();
    auto state = std::make_shared<WorkState>();
    QObject* application = QCoreApplication::instance();
    std::thread worker([state, &work, prelude = g_prelude, application] {
        const AfxProgress progress = [state](std::size_t done, std::size_t total) {
            state->done = done;
            state->total = total;
            return !state->stop;
        };
        try {
            if (prelude)
                prelude(progress);
            work(progress);
        } catch (...) {
            state->error = std::current_exception();
        }
        state->finished = true;
        // Wakes the window's loop below at once.
        if (application)
            QMetaObject::invokeMethod(application, [] {}, Qt::QueuedConnection);
    });

    {
        QProgressDialog dialog(AfxToQString(label), QProgressDialog::tr("Cancel"), 0, kSteps, AfxGetModalOwner());
        dialog.setWindowTitle(AfxToQString(title));
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.setAutoClose(false);
        dialog.setAutoReset(false);
        dialog.setMinimumDuration(kShowAfterMs);
        QObject::connect(&dialog, &QProgressDialog::canceled, [state] { state->stop = true; });
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
            const std::size_t total = state->total;
            const std::size_t done = std::min<std::size_t>(state->done, total);
            if (total > 0 && !state->stop)
                dialog.setValue(static_cast<int>(static_cast<double>(done) / static_cast<double>(total) * (kSteps - 1)));
        });
        poll.start(kPollMs);

        while (!state->finished) {
            if (dialog.wasCanceled())
                state->stop = true;
            if (CWinApp* app = AfxGetApp(); app && app->IsEndingSession())
                state->stop = true;
            // Once the dialog is up it holds the input, as a modal window does; before, input
            // waits until the work has ended.
            // The dialog tells of the wait, and its button wants the arrow; after a Cancel, until
            // the work has stopped, the wait cursor tells it again.
            const bool shown = dialog.isVisible();
            if (shown)
                wait.reset();
            else if (!wait)
                wait.emplace();
            QCoreApplication::processEvents((shown ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents) |
                                            QEventLoop::WaitForMoreEvents);
        }
    }
    worker.join();
    if (state->error)
        std::rethrow_exception(state->error);
    return !state->stop;
}
