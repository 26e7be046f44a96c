#include "app/window/startupbench.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTimer>

#include "platform/qt/framewnd.h"
#include "platform/qt/winapp.h"
#include "ui/mainframe.h"

namespace {

// The close is asked for once the start's own queued work is done, as a user's would be.
constexpr int kSettleMs = 500;

// Ends the process right after the paint it watches for has been carried out; nothing is
// torn down or written, since that is not part of what is timed. With bClose the window is
// closed instead, as its close box would, after the moment of the request is printed.
class FirstPaintExit : public QObject {
public:
    explicit FirstPaintExit(const QWidget* pBare, bool bClose = false) : m_pBare(pBare), m_bClose(bClose) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_bSeen && Watched(watched)) {
            m_bSeen = true;
            if (m_bClose) {
                QTimer::singleShot(kSettleMs, [] { RequestClose(); });
                return false;
            }
            QTimer::singleShot(0, [] {
                std::fflush(nullptr);
                std::_Exit(0);
            });
        }
        return false;
    }

private:
    static void RequestClose() {
        CWinApp* app = AfxGetApp();
        if (!app || !app->m_pMainWnd)
            return;
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        std::fprintf(stderr, "close-request %lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
        std::fflush(stderr);
        app->m_pMainWnd->close();
    }

    bool Watched(QObject* watched) const {
        if (m_pBare)
            return watched == m_pBare;
        const auto* view = qobject_cast<const QAbstractItemView*>(watched->parent());
        return view && view->viewport() == watched && view->model() && view->model()->rowCount() > 0;
    }

    const QWidget* m_pBare;
    bool m_bClose;
    bool m_bSeen = false;
};

}  // namespace

int TakeStartupBenchmarkOptions(int& argc, char** argv) {
    bool startup = false, bare = false, close = false;
    int kept = 0;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strcmp(argv[i], "--bench-startup") == 0)
            startup = true;
        else if (i > 0 && std::strcmp(argv[i], "--bench-bare-window") == 0)
            bare = true;
        else if (i > 0 && std::strcmp(argv[i], "--bench-close") == 0)
            close = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    if (!startup && !bare && !close)
        return -1;

    // Made here so the watch is in place before the start-up paints; the framework then uses it.
    static QApplication* s_app = new QApplication(argc, argv);
    if (bare) {
        auto* window = new QMainWindow;
        window->setFixedSize(CMainFrame::kWidth, CMainFrame::kHeight);
        s_app->installEventFilter(new FirstPaintExit(window));
        window->show();
        return QApplication::exec();
    }
    s_app->installEventFilter(new FirstPaintExit(nullptr, close));
    return -1;
}
