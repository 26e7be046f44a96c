/*
 * Plays the queued steps against modal windows from a repeating timer. A tick that finds the same
 * new window on top as the tick before records it, takes the front step and posts that step's
 * action to the window. A step must be queued by the time its window is picked up, because a
 * window that meets an empty queue is a test failure and is dismissed. The records stay readable
 * through seen() and texts() after the windows have gone.
 */
#include "tests/support/modaldriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

ModalDriver::ModalDriver() {
    m_timer.setInterval(5);
    // The lambda holds this, which stays valid because the timer is a member and the driver cannot
    // be copied.
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
    m_timer.start();
}

// Steps still queued mean that expected windows never came, which fails the test even if all its
// other checks passed.
ModalDriver::~ModalDriver() {
    m_timer.stop();
    EXPECT_TRUE(m_steps.empty()) << m_steps.size() << " expected modal window(s) never appeared";
}

ModalDriver& ModalDriver::Answer(QMessageBox::StandardButton button) {
    m_steps.push_back({"QMessageBox", [button](QWidget* w) {
                           // The static_cast relies on Poll having matched the window's kind with
                           // the step's expected name before the action runs.
                           auto* box = static_cast<QMessageBox*>(w);
                           QAbstractButton* b = box->button(button);
                           ASSERT_NE(b, nullptr) << "the message box has no such button";
                           b->click();
                       }});
    return *this;
}

ModalDriver& ModalDriver::PressEscape() {
    m_steps.push_back({"QMessageBox", [](QWidget* w) {
                           QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                           // Sent straight to the box, so the key arrives whichever widget has the
                           // focus.
                           QCoreApplication::sendEvent(w, &press);
                       }});
    return *this;
}

ModalDriver& ModalDriver::ChooseFile(const QString& typedName) {
    m_steps.push_back({"QFileDialog", [typedName](QWidget* w) {
                           auto* dialog = static_cast<QFileDialog*>(w);
                           // This is the object name of the name field in Qt's own widget dialog;
                           // a native dialog has no such child.
                           auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
                           ASSERT_NE(edit, nullptr) << "not Qt's own file dialog";
                           edit->setText(typedName);
                           static_cast<QDialog*>(dialog)->accept();  // protected in QFileDialog
                       }});
    return *this;
}

ModalDriver& ModalDriver::CancelFileDialog() {
    m_steps.push_back({"QFileDialog", [](QWidget* w) { static_cast<QFileDialog*>(w)->reject(); }});
    return *this;
}

ModalDriver& ModalDriver::Then(std::function<void(QWidget*)> act) {
    // The null name makes Poll skip the kind check.
    m_steps.push_back({nullptr, std::move(act)});
    return *this;
}

QStringList ModalDriver::texts() const {
    QStringList out;
    for (const Seen& s : m_seen)
        out << s.text;
    return out;
}

ModalDriver::Seen ModalDriver::Describe(QWidget* modal) {
    Seen seen;
    seen.kind = QString::fromLatin1(modal->metaObject()->className());
    seen.title = modal->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        // Set by the cast and not by the class name, so a subclass of QMessageBox still matches a
        // step that expects one.
        seen.kind = "QMessageBox";
        seen.text = box->text();
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        seen.defaultButton = box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton;
        seen.escapeButton = box->escapeButton() ? box->standardButton(box->escapeButton()) : QMessageBox::NoButton;
    } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
        seen.kind = "QFileDialog";
        if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit"))
            seen.text = edit->text();
        seen.directory = dialog->directory().absolutePath();
        if (auto* types = dialog->findChild<QComboBox*>("fileTypeCombo")) {
            for (int i = 0; i < types->count(); ++i)
                seen.nameFilters << types->itemText(i);
        }
        seen.defaultSuffix = dialog->defaultSuffix();
        seen.saveDialog = dialog->acceptMode() == QFileDialog::AcceptSave;
    }
    return seen;
}

// Clicking the escape button gives the caller the same answer as Esc would. A box without one is a
// QDialog too and falls through to reject().
void ModalDriver::Dismiss(QWidget* modal) {
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        if (QAbstractButton* escape = box->escapeButton()) {
            escape->click();
            return;
        }
    }
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
}

void ModalDriver::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) {
        // Forgetting both windows lets the same dialog object, opened a second time, count as new.
        m_last = nullptr;
        m_candidate = nullptr;
        return;
    }
    // Only the latest window is remembered. A dialog that stays on top for two ticks after a
    // window over it has closed is recorded again and takes another step.
    if (modal == m_last)
        return;  // acted on already; waiting for it to go
    // Only a window still on top one tick later counts: between a message box closing and
    // the dialog under it accepting, that dialog is briefly the active modal on its way out.
    if (modal != m_candidate) {
        m_candidate = modal;
        return;
    }
    m_last = modal;
    Seen seen = Describe(modal);
    m_seen.push_back(seen);

    if (m_steps.empty()) {
        ADD_FAILURE() << "unexpected " << seen.kind.toStdString() << " \"" << seen.title.toStdString()
                      << "\": " << seen.text.toStdString();
        // The dismissal is posted, and the QPointer turns null if the window is deleted before the
        // call runs.
        QMetaObject::invokeMethod(modal, [target = QPointer<QWidget>(modal)] { if (target) Dismiss(target); },
                                  Qt::QueuedConnection);
        return;
    }
    // The step leaves the queue before its action runs, so a modal opened by that action finds the
    // next step at the front. A step of the wrong kind is used up as well.
    Step step = std::move(m_steps.front());
    m_steps.pop_front();
    if (step.expected && seen.kind != QLatin1String(step.expected)) {
        ADD_FAILURE() << "expected a " << step.expected << ", got " << seen.kind.toStdString() << " \""
                      << seen.text.toStdString() << "\"";
        QMetaObject::invokeMethod(modal, [target = QPointer<QWidget>(modal)] { if (target) Dismiss(target); },
                                  Qt::QueuedConnection);
        return;
    }
    // Acted on from a posted call, not from inside the timer: an action that opens another
    // modal (a file dialog asking before it replaces a file) runs that modal's loop, and Qt
    // does not fire a timer again while its own handler is still running.
    QPointer<QWidget> target = modal;
    QMetaObject::invokeMethod(
        modal, [target, act = std::move(step.act)] {
            if (target)
                act(target);
        },
        Qt::QueuedConnection);
}
