/*
 * Each object pushes one override cursor on Qt's stack and pops it when it dies; m_bShown keeps a
 * pop from happening without its push.
 */
#include "platform/qt/waitcursor.h"

#include <QCursor>
#include <QGuiApplication>

CWaitCursor::CWaitCursor() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        m_bShown = true;
    }
}

CWaitCursor::~CWaitCursor() {
    if (m_bShown && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::restoreOverrideCursor();
}

void CWaitCursor::Restore() {
    // Replaces the top cursor instead of pushing another, so the destructor's single pop still
    // balances.
    if (m_bShown && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
}
