#pragma once

// The program's dialogs worked through their controls, as a person works them.
#include <QString>

class QComboBox;
class QLineEdit;
class QWidget;

namespace dialog {
// What an open entry dialog shows.
struct EntryShown {
    QString caption;
    QString month, day, year;
    int type = -1;
    QString typeText;
    QString message;
    bool focusOnMonth = false;
};
QLineEdit* Edit(QWidget* dialog, int nCtrlId);
QComboBox* TypeList(QWidget* dialog);
EntryShown ReadEntry(QWidget* dialog);
QString FieldText(QWidget* dialog, int nCtrlId);
// Selects the field's text and types over it; an empty text clears the field.
void Retype(QWidget* dialog, int nCtrlId, const QString& text);
// Picks the event type with the arrow keys, as a person does in a drop-down list.
void ChooseType(QWidget* dialog, int index);
// Enter in the focused field: OK, the default button.
void PressEnter(QWidget* dialog);
void Click(QWidget* dialog, int nCtrlId);
void PressEscape(QWidget* dialog);
}  // namespace dialog
