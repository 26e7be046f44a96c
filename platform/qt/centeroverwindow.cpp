#include "platform/qt/centeroverwindow.h"

#include <QGuiApplication>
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
}  // namespace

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
    // On Wayland the compositor places top-level windows and ignores the position asked for;
    // we leave the placement to it rather than fight it.
    const QPoint pos = CenteredPosition(WindowRect(pWindow), over);
    pWindow->move(pWindow->isWindow() ? pos : pWindow->parentWidget()->mapFromGlobal(pos));
}
