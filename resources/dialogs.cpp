/*
 * Lays out the program's dialogs as constant tables. Each item array gives its controls' id,
 * class, text, style and rectangle, and kDialogTemplates ties the array to a dialog id, caption,
 * window style, size and font. DialogTemplates() hands that table out as a span, which
 * ProgramResources() puts into the program's resource set. Nothing is built at run time, so an
 * item array has to stand before the table that names it, and a change to a layout is a change to
 * these numbers.
 */
#include "resources/resources.h"

#include "platform/core/fwids.h"
#include "resources/resource.h"

// The dialog templates, in dialog units of their font. Controls in template order, which is
// also tab order.
namespace {
// WS_VISIBLE is part of the base that every control here builds on; a control without it would be
// laid out but stay hidden.
constexpr std::uint32_t kChild = WS_CHILD | WS_VISIBLE;
// ES_NUMBER asks for digits only and sets no range: 13 fits the style of the month field as well
// as 12 does, so the range is a matter for whoever reads the field.
constexpr std::uint32_t kDateField = kChild | WS_BORDER | WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL;
// WS_GROUP makes each label start a new group, which ends the group of the controls listed before
// it.
constexpr std::uint32_t kLabel = kChild | WS_GROUP | SS_LEFT;
constexpr std::uint32_t kSunkenFrame = kChild | SS_BLACKFRAME | SS_SUNKEN;
// The default button is the one Enter presses, so a dialog should have just one; here it is OK in
// each template that has buttons.
constexpr std::uint32_t kDefButton = kChild | WS_TABSTOP | BS_DEFPUSHBUTTON;
constexpr std::uint32_t kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
constexpr const char* kDialogFont = "MS Sans Serif";

// The fields come first, so Tab goes month, day, year, type, message, OK, Cancel. The labels can
// follow in a block because none has a mnemonic; a label with an & has to stand directly before
// its field, as in kCalendarServerItems, since the key moves on to the next control. The sunken
// frame runs from 7,15 to 86,78 and so encloses the year field, which ends at 82,72. The type
// list's height of 77 counts the dropped-down list too.
constexpr DialogItem kEventEntryItems[] = {
    {IDC_MONTH, kClassEdit, "", kDateField, 48, 21, 34, 13},
    {IDC_DAY, kClassEdit, "", kDateField, 48, 40, 34, 13},
    {IDC_YEAR, kClassEdit, "", kDateField, 48, 59, 34, 13},
    {IDC_EVENT_TYPE, kClassComboBox, "", kChild | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, 97, 40, 104, 77},
    {IDC_MESSAGE, kClassEdit, "", kChild | WS_BORDER | WS_GROUP | WS_TABSTOP | ES_AUTOHSCROLL, 7, 97, 203, 13},
    {IDOK, kClassButton, "OK", kDefButton, 51, 119, 50, 14},
    {IDCANCEL, kClassButton, "Cancel", kButton, 116, 119, 50, 14},
    {IDC_STATIC, kClassStatic, "Day", kLabel, 13, 41, 30, 10},
    {IDC_STATIC, kClassStatic, "Month", kLabel, 13, 21, 30, 10},
    {IDC_STATIC, kClassStatic, "Year", kLabel, 13, 60, 30, 10},
    {IDC_STATIC, kClassStatic, "Message", kLabel, 93, 82, 31, 8},
    {IDC_STATIC, kClassStatic, "Event Type", kLabel, 129, 26, 69, 8},
    {IDC_STATIC, kClassStatic, "", kSunkenFrame, 7, 15, 79, 63},
    {IDC_STATIC, kClassStatic, "Date", kChild | WS_GROUP | SS_CENTER, 12, 4, 69, 8},
};

// The drop-down list's entries; an entry's index is its event type.
constexpr DialogInitString kEventEntryInit[] = {
    {IDC_EVENT_TYPE, "Birthday"},
    {IDC_EVENT_TYPE, "Anniversay"},
    {IDC_EVENT_TYPE, "Alarm (Displays Once)"},
    {IDC_EVENT_TYPE, "Annual Event (Hide Years)"},
    {IDC_EVENT_TYPE, "Annual Event (Show Years)"},
};

// The edit has no ES_NUMBER, unlike the date fields, so its style alone does not limit the text to
// digits. The frame ends at y 40, which puts the explanation inside it and the field, at y 45,
// below.
constexpr DialogItem kWarningDaysItems[] = {
    {IDC_WARNING_DAYS, kClassEdit, "", kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 59, 45, 48, 15},
    {IDOK, kClassButton, "OK", kDefButton, 25, 70, 50, 14},
    {IDCANCEL, kClassButton, "Cancel", kButton, 85, 70, 50, 14},
    {IDC_STATIC, kClassStatic,
     "Enter the number of days previous to the event that you wish to warned of the upcoming event.", kLabel, 15,
     10, 135, 25},
    {IDC_STATIC, kClassStatic, "", kSunkenFrame, 5, 5, 155, 35},
};

// The ninth value, given only for the SS_ICON control, is the id of its picture. Table order is
// not screen order: the lines at y 235 and 247 stand last but show above the one at y 261. The
// texts are stacked closely, for example 207 + 26 = 233 before the line at 235, so a longer text
// means moving all that lies below it, the button at y 302 and the dialog's height of 320.
constexpr DialogItem kAboutItems[] = {
    {IDC_STATIC, kClassStatic, "", kChild | SS_ICON, 62, 10, 18, 20, IDR_MAINFRAME},
    {IDC_STATIC, kClassStatic, "Yorvel Version 2.0", kLabel, 90, 10, 119, 8},
    {IDC_STATIC, kClassStatic, "A reminder for the dates that matter", kLabel, 90, 25, 119, 8},
    {IDOK, kClassButton, "OK", kDefButton | WS_GROUP, 120, 302, 32, 14},
    {IDC_STATIC, kClassStatic,
     "Yorvel keeps your birthdays, anniversaries, one-time alarms and annual events in an event file "
     "and tells you which of them are coming up.",
     kLabel, 5, 37, 260, 25},
    {IDC_STATIC, kClassStatic,
     "Each time it starts, Yorvel reopens the event file you used last and lists what is due within "
     "your warning days, nearest first. Choose Options > At Login to see it, or a notification of it, "
     "at every login.",
     kLabel, 5, 63, 260, 28},
    {IDC_STATIC, kClassStatic,
     "Besides your event files, Yorvel writes only these:\n"
     "- its settings, yorvel32.INI, and the lock file yorvel32.INI.lock beside it, in your configuration "
     "folder ($XDG_CONFIG_HOME, or ~/.config), with the file dialogs' QtProject.conf;\n"
     "- events left unsaved when a session ended: a recovery file beside the settings, else in "
     "$XDG_STATE_HOME/yorvel32 (~/.local/state/yorvel32), else in your home folder;\n"
     "- at every start, its file type, icons and desktop entry under $XDG_DATA_HOME (~/.local/share), "
     "and an empty Events Document in your templates folder;\n"
     "- with Options > At Login, the login entry autostart/yorvel32.desktop in the configuration folder;\n"
     "- while the window runs, its request channel in $XDG_RUNTIME_DIR.",
     kLabel, 5, 93, 261, 110},
    {IDC_STATIC, kClassStatic,
     "Event files are written in Yorvel's own binary format, which differs from that of the previous "
     "major version. They are not meant to be edited by hand: change events through the Options menu.",
     kLabel, 6, 207, 264, 26},
    {IDC_STATIC, kClassStatic,
     "Keep a copy of your event files with your other backups: they hold everything Yorvel knows "
     "about your events.",
     kLabel, 5, 261, 260, 23},
    {IDC_STATIC, kClassStatic, "Thank you for using Yorvel.", kLabel, 4, 290, 224, 8},
    {IDC_STATIC, kClassStatic, "From a terminal, yorvel32 --list prints the same listing as text.", kLabel, 6, 235,
     264, 10},
    {IDC_STATIC, kClassStatic, "Yorvel is written in C++ with Qt for Linux desktops.", kLabel, 6, 247, 264, 10},
};

// kDateField without the limit to digits. ES_AUTOHSCROLL lets a text grow longer than its field is
// wide; password fields add ES_PASSWORD to mask theirs.
constexpr std::uint32_t kTextField = kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;

// Room above the buttons (from y 92) is left for more choices of what is kept in step.
constexpr DialogItem kCalendarServerItems[] = {
    {IDC_STATIC, kClassStatic, "Server &address:", kLabel, 7, 9, 60, 8},
    {IDC_SERVER_ADDRESS, kClassEdit, "", kTextField, 70, 7, 180, 13},
    {IDC_STATIC, kClassStatic, "&User name:", kLabel, 7, 27, 60, 8},
    {IDC_SERVER_USER, kClassEdit, "", kTextField, 70, 25, 180, 13},
    {IDC_STATIC, kClassStatic, "&Password:", kLabel, 7, 45, 60, 8},
    {IDC_SERVER_PASSWORD, kClassEdit, "", kTextField | ES_PASSWORD, 70, 43, 180, 13},
    {IDC_STATIC, kClassStatic, "Calendar:", kLabel, 7, 63, 60, 8},
    {IDC_SERVER_CALENDAR, kClassEdit, "", kChild | ES_AUTOHSCROLL | ES_READONLY, 70, 63, 180, 10},
    {IDC_SERVER_CONTACTS, kClassButton, "&Birthdays and anniversaries from the address books",
     kChild | WS_TABSTOP | BS_AUTOCHECKBOX, 7, 79, 243, 10},
    {IDC_STATIC, kClassStatic, "An empty address keeps the events in step with no server.", kLabel, 7, 97, 243,
     8},
    {IDOK, kClassButton, "OK", kDefButton, 145, 119, 50, 14},
    {IDCANCEL, kClassButton, "Cancel", kButton, 200, 119, 50, 14},
};

// The prompt is empty but has an id of its own instead of IDC_STATIC, so its text can be set at
// run time. Its height of 18 has room for two lines of the usual 8.
constexpr DialogItem kPasswordItems[] = {
    {IDC_PASSWORD_PROMPT, kClassStatic, "", kLabel, 7, 7, 200, 18},
    {IDC_PASSWORD, kClassEdit, "", kTextField | ES_PASSWORD, 7, 28, 200, 13},
    {IDOK, kClassButton, "OK", kDefButton, 102, 50, 50, 14},
    {IDCANCEL, kClassButton, "Cancel", kButton, 157, 50, 50, 14},
};

// IDC_TODAY and IDC_TODAY_FRAME have the same values as IDC_DAY and IDC_MONTH, 1001 and 1002:
// control ids are unique only within one template, so a control must be looked up in its own
// window.
constexpr DialogItem kEventsFormItems[] = {
    {IDC_TODAY, kClassStatic, "Saturday - December 15, 1996", kChild | WS_GROUP | SS_CENTER, 48, 29, 149, 8},
    {IDC_TODAY_FRAME, kClassStatic, "", kSunkenFrame, 30, 18, 196, 31},
    {IDC_EVENT_LIST, kClassListView, "List1",
     kChild | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_ALIGNLEFT, 42, 62, 157, 62},
};

// WS_SYSMENU is left out and added per dialog; those without it, About and the warning days, have
// a caption but no system menu.
constexpr std::uint32_t kModal = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT;

// A template's size must hold its items: in the password dialog Cancel ends at 207,64 within
// 214,71, a margin of 7 each way. The events form has no caption and is a WS_CHILD, made to sit
// inside another window. Dialog units follow the font, so its numbers are not on the same scale as
// those of the other dialogs.
constexpr DialogTemplate kDialogTemplates[] = {
    {IDD_ABOUTBOX, "About Yorvel", kModal, 34, 22, 271, 320, kDialogFont, 8, kAboutItems},
    {IDD_EVENT_ENTRY, "New Entry", kModal | WS_VISIBLE | WS_SYSMENU, 0, 0, 217, 143, kDialogFont, 8,
     kEventEntryItems, kEventEntryInit},
    {IDD_CALENDAR_SERVER, "Calendar Server", kModal | WS_SYSMENU, 0, 0, 257, 140, kDialogFont, 8,
     kCalendarServerItems},
    {IDD_PASSWORD, "Password", kModal | WS_SYSMENU, 0, 0, 214, 71, kDialogFont, 8, kPasswordItems},
    {IDD_EVENTS_FORM, nullptr, WS_CHILD | DS_SETFONT, 0, 0, 266, 139, "Times New Roman", 10, kEventsFormItems},
    {IDD_WARNING_DAYS, "Number of Warning Days", kModal | WS_VISIBLE, 0, 0, 166, 92, kDialogFont, 8,
     kWarningDaysItems},
};
}  // namespace

// The span points at the static table, so it stays valid for the whole run, and it takes its
// length from the array: a new row needs no count changed.
std::span<const DialogTemplate> DialogTemplates() { return kDialogTemplates; }
