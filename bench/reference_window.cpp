// The floors the window's start is measured against (bench/window_startup.sh): the plainest
// Qt programs of the same window size, on their own, without anything of this program (no
// launcher, no module, no font configuration loaded ahead). Each ends right after its first
// paint, so a timing of the whole process is the time from its start to that paint.
//
//   bench_reference_window WIDTH HEIGHT [--label]
//
// With --label the main window shows one line of text in a QLabel: the floor with text drawn,
// fonts found and loaded.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

namespace {

class FirstPaintExit : public QObject {
public:
    explicit FirstPaintExit(const QWidget* pWatched) : m_pWatched(pWatched) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_bSeen && watched == m_pWatched) {
            m_bSeen = true;
            QTimer::singleShot(0, [] {
                std::fflush(nullptr);
                std::_Exit(0);
            });
        }
        return false;
    }

private:
    const QWidget* m_pWatched;
    bool m_bSeen = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s WIDTH HEIGHT [--label]\n", argv[0]);
        return 2;
    }
    const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
    const bool label = argc > 3 && std::strcmp(argv[3], "--label") == 0;
    QApplication app(argc, argv);
    QMainWindow window;
    window.setFixedSize(width, height);
    const QWidget* watched = &window;
    if (label) {
        auto* text = new QLabel(QStringLiteral("Mum's birthday is in 5 days"));
        window.setCentralWidget(text);
        watched = text;
    }
    app.installEventFilter(new FirstPaintExit(watched));
    window.show();
    return QApplication::exec();
}
