#pragma once

#include <deque>
#include <functional>
#include <vector>

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

class QFileDialog;

// Answers the modal windows that the code under test opens, as a person would: one queued
// step per window, in the order they appear. It polls QApplication::activeModalWidget(), so
// it works inside the modal's own event loop and for a modal opened over another. A modal
// with no step left is recorded, reported as a test failure and dismissed, so a test never
// hangs on it.
class ModalDriver {
public:
    // What a window looked like when it came up.
    struct Seen {
        QString kind;  // "QMessageBox", "QFileDialog" or the class name of another modal
        QString title;
        QString text;  // the message; for a file dialog the name it proposed
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        QMessageBox::StandardButton escapeButton = QMessageBox::NoButton;
        QString directory;  // file dialog: the folder it opened in
        QStringList nameFilters;  // as the file-type list shows them
        QString defaultSuffix;
        bool saveDialog = false;
    };

    ModalDriver();
    ~ModalDriver();
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    // The next modal is a message box: click that button.
    ModalDriver& Answer(QMessageBox::StandardButton button);
    // The next modal is a message box: press Esc on it.
    ModalDriver& PressEscape();
    // The next modal is a file dialog: type the name into its name field and accept.
    ModalDriver& ChooseFile(const QString& typedName);
    // The next modal is a file dialog: cancel it.
    ModalDriver& CancelFileDialog();
    // The next modal, whatever it is.
    ModalDriver& Then(std::function<void(QWidget*)> act);

    const std::vector<Seen>& seen() const { return m_seen; }
    // The texts of the windows seen so far, in order.
    QStringList texts() const;
    bool finished() const { return m_steps.empty(); }

private:
    struct Step {
        const char* expected;  // class name the window must have, or null for any
        std::function<void(QWidget*)> act;
    };
    void Poll();
    static Seen Describe(QWidget* modal);
    static void Dismiss(QWidget* modal);

    std::deque<Step> m_steps;
    std::vector<Seen> m_seen;
    QPointer<QWidget> m_last;       // acted on; ignored until it goes
    QPointer<QWidget> m_candidate;  // on top at the last tick
    QTimer m_timer;
};
