#include "platform/qt/fixedwindows.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {
class FixedWindowRule : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowStateChange) {
            auto* w = qobject_cast<QWidget*>(watched);
            if (w && w->isWindow() && w->minimumSize() == w->maximumSize() && w->isMaximized()) {
                // After the change is done with: a state set from inside its own notice is lost.
                // Asked of the platform window, which asked for the state (and tells the
                // compositor), as the widget's own state may already be the one asked for.
                QTimer::singleShot(0, w, [w] {
                    if (QWindow* window = w->windowHandle())
                        window->setWindowStates(window->windowStates() & ~Qt::WindowMaximized);
                });
            }
        }
        return false;
    }
};
}  // namespace

void AfxKeepFixedWindowsUnmaximized() {
    static QPointer<FixedWindowRule> rule;  // goes with the QApplication that owns it
    if (rule || !qApp)
        return;
    rule = new FixedWindowRule(qApp);
    qApp->installEventFilter(rule);
}
