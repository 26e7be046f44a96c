#include "platform/qt/centeroverwindow.h"

#include <QApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>

QPoint CenteredPosition(const QRect& window, const QRect& over) {
    // C++ division truncates toward zero, as the rule asks.
    return QPoint(over.left() + (over.width() - window.width()) / 2,
                  over.top() + (over.height() - window.height()) / 2);
}

namespace {
// The outer rectangle in screen coordinates.
QRect WindowRect(const QWidget* w) {
    return w->isWindow() ? w->frameGeometry() : QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

QMargins FrameMargins(const QWidget* w) {
    const QRect outer = w->frameGeometry();
    const QRect inner = w->geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

// A window the window manager has not framed yet (a dialog about to open) has no frame so far;
// it will get one like the program's windows that are already on the screen, title bar and
// all, so theirs stands in for it.
QMargins ExpectedFrameMargins(const QWidget* pWindow, const QWidget* pOver) {
    const QMargins own = FrameMargins(pWindow);
    if (!own.isNull() || pWindow->windowFlags().testFlag(Qt::FramelessWindowHint))
        return own;
    QWidgetList framed;
    if (pOver)
        framed.push_back(pOver->window());
    framed += QApplication::topLevelWidgets();
    for (const QWidget* w : framed) {
        if (w != pWindow && w->isVisible()) {
            if (const QMargins margins = FrameMargins(w); !margins.isNull())
                return margins;
        }
    }
    return own;
}
}  // namespace

bool AfxCanPlaceWindows() { return !QGuiApplication::platformName().startsWith(u"wayland"); }

void CenterOverWindow(QWidget* pWindow, QWidget* pOver) {
    if (!pWindow)
        return;
    QRect over;
    if (pOver) {
        over = WindowRect(pOver);
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        over = screen->geometry();
    } else {
        return;
    }
    if (!pWindow->isWindow()) {
        pWindow->move(pWindow->parentWidget()->mapFromGlobal(CenteredPosition(WindowRect(pWindow), over)));
        return;
    }
    // On Wayland the compositor places top-level windows (a dialog over the transient parent
    // Qt gives it) and never learns a position asked for: nothing to do.
    if (!AfxCanPlaceWindows())
        return;
    // Frame over frame. The inner area is placed, so that Qt need not know the frame yet.
    const QMargins frame = ExpectedFrameMargins(pWindow, pOver);
    const QPoint pos = CenteredPosition(pWindow->geometry().marginsAdded(frame), over);
    pWindow->setGeometry(QRect(pos + QPoint(frame.left(), frame.top()), pWindow->size()));
}
