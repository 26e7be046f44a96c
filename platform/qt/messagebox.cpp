#include "platform/qt/messagebox.h"

#include <vector>

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>

#include "platform/core/afxstring.h"
#include "platform/qt/centeroverwindow.h"
#include "platform/qt/framewnd.h"
#include "platform/qt/qstringconv.h"
#include "platform/qt/winapp.h"

namespace {
struct ButtonRow {
    QMessageBox::StandardButton button;
    int result;
};

QMessageBox::Icon IconFor(unsigned nType) {
    switch (nType & MB_ICONMASK) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::Warning;
    }
}

std::vector<ButtonRow> ButtonsFor(unsigned nType) {
    switch (nType & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNOCANCEL:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO: return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    default: return {{QMessageBox::Ok, IDOK}};
    }
}

// A box whose buttons are all answers (Yes and No, no Cancel) must be answered: Esc and the
// close box do nothing. QMessageBox on its own would take No as the escape button.
class FrameworkMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

    bool m_bAnswerRequired = false;

protected:
    // Centred frame over frame on its owner (or the screen), as the dialogs are; Qt's own
    // placement counts a frame the box does not have yet and puts it a title bar too high.
    // QMessageBox takes its final size as it is shown, before the window is mapped.
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        if (!event->spontaneous())
            CenterOverWindow(this, parentWidget());
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (m_bAnswerRequired && event->matches(QKeySequence::Cancel)) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        if (m_bAnswerRequired) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }
};

}  // namespace

int AfxMessageBox(const std::string& text, unsigned nType) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return IDCANCEL;  // nobody to ask
    const CWinApp* app = AfxGetApp();
    FrameworkMessageBox box(IconFor(nType), AfxToQString(app ? app->m_pszAppName : std::string()),
                            AfxToQString(text), QMessageBox::NoButton, AfxGetModalOwner());
    box.setTextFormat(Qt::PlainText);

    const std::vector<ButtonRow> rows = ButtonsFor(nType);
    for (const ButtonRow& row : rows)
        box.addButton(row.button);
    const std::size_t defIndex = (nType & MB_DEFMASK) >> 8;
    box.setDefaultButton(rows[defIndex < rows.size() ? defIndex : 0].button);
    const bool hasCancel = rows.back().button == QMessageBox::Cancel;
    if (hasCancel)
        box.setEscapeButton(QMessageBox::Cancel);
    else if (rows.size() == 1)
        box.setEscapeButton(rows.front().button);
    else
        box.m_bAnswerRequired = true;

    // A message shown in the middle of a long operation must not wear its wait cursor.
    const bool waiting = QGuiApplication::overrideCursor() != nullptr;
    if (waiting)
        QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
    box.exec();
    if (waiting)
        QGuiApplication::restoreOverrideCursor();
    const QAbstractButton* clicked = box.clickedButton();
    for (const ButtonRow& row : rows) {
        if (clicked && clicked == box.button(row.button))
            return row.result;
    }
    return hasCancel ? IDCANCEL : rows.front().result;
}

int AfxMessageBox(unsigned nIDPrompt, unsigned nType) {
    return AfxMessageBox(AfxLoadString(nIDPrompt), nType);
}
