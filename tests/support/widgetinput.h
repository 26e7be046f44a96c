#pragma once

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

// Keys as a person presses them, sent to a widget (or to whichever has the focus).
inline void PressKey(QWidget* w, int key, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &release);
}

inline void TypeText(QWidget* w, const QString& text) {
    for (QChar c : text) {
        const int key = c.unicode() < 128 ? QChar(c).toUpper().unicode() : 0;
        PressKey(w, key, QString(c));
    }
}

inline void PressFocusKey(int key) {
    if (QWidget* w = QApplication::focusWidget())
        PressKey(w, key);
}

// A picture of the widget for a reviewer, in the build folder's screenshots/.
inline bool SaveScreenshot(QWidget* w, const QString& name) {
#ifdef YORVEL_SCREENSHOT_DIR
    const QString dir = QStringLiteral(YORVEL_SCREENSHOT_DIR);
    QDir().mkpath(dir);
    return w->grab().save(dir + "/" + name + ".png");
#else
    (void)w;
    (void)name;
    return true;
#endif
}
