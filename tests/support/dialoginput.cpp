/*
 * Works a dialog through key and mouse events and reads back what its controls show. Controls are
 * looked up by ID, and the casts give null for one of another type. Retype, ChooseType and Click
 * then fail the test with an assertion that leaves only that function, so the calling test runs
 * on.
 */
#include "tests/support/dialoginput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/qt/dlgtemplate.h"
#include "resources/resource.h"
#include "tests/support/widgetinput.h"

namespace dialog {
QLineEdit* Edit(QWidget* dialog, int nCtrlId) { return qobject_cast<QLineEdit*>(AfxFindDlgItem(dialog, nCtrlId)); }
QComboBox* TypeList(QWidget* dialog) { return qobject_cast<QComboBox*>(AfxFindDlgItem(dialog, IDC_EVENT_TYPE)); }

EntryShown ReadEntry(QWidget* dialog) {
    EntryShown shown;
    shown.caption = dialog->windowTitle();
    shown.month = FieldText(dialog, IDC_MONTH);
    shown.day = FieldText(dialog, IDC_DAY);
    shown.year = FieldText(dialog, IDC_YEAR);
    if (QComboBox* types = TypeList(dialog)) {
        shown.type = types->currentIndex();
        shown.typeText = types->currentText();
    }
    shown.message = FieldText(dialog, IDC_MESSAGE);
    shown.focusOnMonth = QApplication::focusWidget() == Edit(dialog, IDC_MONTH);
    return shown;
}

// The placeholder names the missing field, so it cannot be mistaken for an empty one.
QString FieldText(QWidget* dialog, int nCtrlId) {
    const QLineEdit* edit = Edit(dialog, nCtrlId);
    return edit ? edit->text() : QString("(no field %1)").arg(nCtrlId);
}

void Retype(QWidget* dialog, int nCtrlId, const QString& text) {
    QLineEdit* edit = Edit(dialog, nCtrlId);
    ASSERT_NE(edit, nullptr) << "no field " << nCtrlId;
    edit->setFocus(Qt::TabFocusReason);
    edit->selectAll();
    // Typing an empty text would send no keys and leave the old text selected, so Backspace
    // deletes it.
    if (text.isEmpty())
        PressKey(edit, Qt::Key_Backspace);
    else
        TypeText(edit, text);
}

void ChooseType(QWidget* dialog, int index) {
    QComboBox* types = TypeList(dialog);
    ASSERT_NE(types, nullptr);
    types->setFocus(Qt::TabFocusReason);
    // Home gives a fixed start: index 2 is Home and then two Downs. The assertion at the end
    // catches an index past the last entry.
    PressKey(types, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        PressKey(types, Qt::Key_Down);
    ASSERT_EQ(types->currentIndex(), index);
}

void PressEnter(QWidget* dialog) {
    QWidget* focus = QApplication::focusWidget();
    // The focus can be nowhere or in another window; the key then goes to the dialog itself.
    PressKey(focus && dialog->isAncestorOf(focus) ? focus : dialog, Qt::Key_Return);
}

void Click(QWidget* dialog, int nCtrlId) {
    auto* button = qobject_cast<QAbstractButton*>(AfxFindDlgItem(dialog, nCtrlId));
    ASSERT_NE(button, nullptr) << "no button " << nCtrlId;
    QTest::mouseClick(button, Qt::LeftButton);
}

void PressEscape(QWidget* dialog) {
    QWidget* focus = QApplication::focusWidget();
    PressKey(focus && dialog->isAncestorOf(focus) ? focus : dialog, Qt::Key_Escape);
}
}  // namespace dialog
