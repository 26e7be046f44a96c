/*
 * Opens real modal dialogs from resource templates and checks what CFieldDialog shows, what the
 * bound variables hold after it closes, and where the window appears. A test makes the dialog,
 * binds variables where it needs them, and gives RunDialog a script that acts on the open window
 * and closes it. DoModal blocks until then, so checks on widgets sit inside the script and checks
 * on the variables come after it. The fixture sets the resources and the main window beforehand.
 */
#include <functional>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>

#include <gtest/gtest.h>

#include "document/fielddialog.h"
#include "platform/qt/centeroverwindow.h"
#include "platform/qt/framewnd.h"
#include "platform/qt/winapp.h"
#include "resources/resource.h"
#include "resources/resources.h"
#include "tests/support/dialoginput.h"
#include "tests/support/modaldriver.h"
#include "tests/support/testenv.h"
#include "tests/support/widgetinput.h"

namespace {
class FieldDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        AfxSetResources(&ProgramResources());
        frame.setGeometry(100, 80, 500, 400);
        frame.show();
        app.m_pMainWnd = &frame;
    }
    void TearDown() override {
        // The frame is destroyed after TearDown, so the application lets go of the pointer while
        // it is still valid.
        app.m_pMainWnd = nullptr;
        AfxSetResources(nullptr);
    }

    // Members are built in the order declared and destroyed in reverse, so home is in place before
    // app and frame and outlives them.
    ScopedUserHome home;
    CWinApp app;
    CFrameWnd frame;
};

// What the user does with the open dialog, and then how it is closed.
using Act = std::function<void(CFieldDialog&, QDialog*)>;

// The step is queued before DoModal because DoModal does not return until the dialog is closed;
// act runs in between and must close it. Capturing by reference works since dialog, act and the
// driver all outlive the call.
int RunDialog(CFieldDialog& dialog, const Act& act) {
    ModalDriver driver;
    driver.Then([&](QWidget* w) {
        auto* window = qobject_cast<QDialog*>(w);
        // A failed ASSERT leaves just this lambda, not the test, so act never gets a null window.
        ASSERT_NE(window, nullptr);
        act(dialog, window);
    });
    return dialog.DoModal();
}

// The entry dialog as Add New Event sets it up.
struct Entry {
    int month = 12, day = 25, year = 2026, type = 0;
    std::string message;
    // The dialog keeps the addresses of these members and writes through them on OK, so an Entry
    // has to outlive its dialog. Declaring it before the dialog ensures that.
    void Bind(CFieldDialog& d) {
        d.AddIntField(IDC_MONTH, &month);
        d.AddIntField(IDC_DAY, &day);
        d.AddIntField(IDC_YEAR, &year);
        d.AddComboField(IDC_EVENT_TYPE, &type);
        d.AddTextField(IDC_MESSAGE, &message);
    }
};

TEST_F(FieldDialogTest, OpensFilledAndWritesBackOnOK) {
    Entry entry;
    CFieldDialog dialog(IDD_EVENT_ENTRY);
    dialog.m_strCaption = "Add New Event";
    entry.Bind(dialog);
    const int result = RunDialog(dialog, [](CFieldDialog& d, QDialog* w) {
        EXPECT_EQ(w->windowTitle(), "Add New Event");
        EXPECT_EQ(d.GetDlgItemText(IDC_MONTH), "12");
        EXPECT_EQ(d.GetDlgItemText(IDC_DAY), "25");
        EXPECT_EQ(d.GetDlgItemText(IDC_YEAR), "2026");
        EXPECT_EQ(dialog::TypeList(w)->currentText(), "Birthday");
        EXPECT_EQ(d.GetDlgItemText(IDC_MESSAGE), "");
        EXPECT_EQ(QApplication::focusWidget(), d.GetDlgItem(IDC_MONTH));

        dialog::Retype(w, IDC_DAY, "7");
        // One step down from Birthday, index 0, selects index 1, which is what entry.type holds
        // afterwards.
        PressKey(dialog::TypeList(w), Qt::Key_Down);
        TypeText(dialog::Edit(w, IDC_MESSAGE), "Party");
        SaveScreenshot(w, "field_dialog_add_new_event");
        PressKey(dialog::Edit(w, IDC_MESSAGE), Qt::Key_Return);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(entry.month, 12);
    EXPECT_EQ(entry.day, 7);
    EXPECT_EQ(entry.year, 2026);
    EXPECT_EQ(entry.type, 1);
    EXPECT_EQ(entry.message, "Party");
    EXPECT_TRUE(dialog.m_bindings.empty());
}

// An index with no entry leaves the list without a selection, and OK then writes back the index
// the list has, -1. So 7 becomes -1 although the user changed nothing, and the old value is lost.
TEST_F(FieldDialogTest, AnUnknownEventTypeShowsNoEntryAndWritesMinusOne) {
    for (int type : {7, -1, 5}) {
        SCOPED_TRACE(type);
        Entry entry;
        entry.type = type;
        CFieldDialog dialog(IDD_EVENT_ENTRY);
        entry.Bind(dialog);
        const int result = RunDialog(dialog, [](CFieldDialog&, QDialog* w) {
            EXPECT_EQ(dialog::TypeList(w)->currentIndex(), -1);
            EXPECT_EQ(dialog::TypeList(w)->currentText(), "");
            dialog::Click(w, IDOK);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(entry.type, -1);
    }
}

// The number is not checked against its meaning: minus five warning days is stored as typed. Text
// that is empty, is not a number or does not fit an int gives 0, and OK still closes the dialog.
TEST_F(FieldDialogTest, NumberFieldsWriteWhatTheyHold) {
    struct Case {
        const char* name;
        unsigned templateId;
        int ctrlId;
        const char* typed;
        int expected;
    };
    // 2147483648 is one more than the largest 32-bit int; it gives 0 and neither wraps to a
    // negative number nor stops at the maximum.
    const Case cases[] = {
        {"cleared day", IDD_EVENT_ENTRY, IDC_DAY, "", 0},
        {"day 31", IDD_EVENT_ENTRY, IDC_DAY, "31", 31},
        {"minus five warning days", IDD_WARNING_DAYS, IDC_WARNING_DAYS, "-5", -5},
        {"letters", IDD_WARNING_DAYS, IDC_WARNING_DAYS, "abc", 0},
        {"leading blanks", IDD_WARNING_DAYS, IDC_WARNING_DAYS, "  45", 45},
        {"beyond 32 bits", IDD_WARNING_DAYS, IDC_WARNING_DAYS, "2147483648", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 30 is none of the expected results, so a 0 written by OK cannot be mistaken for a
        // variable left alone.
        int value = 30;
        CFieldDialog dialog(c.templateId);
        dialog.AddIntField(c.ctrlId, &value);
        const int result = RunDialog(dialog, [&](CFieldDialog&, QDialog* w) {
            dialog::Retype(w, c.ctrlId, c.typed);
            if (c.templateId == IDD_WARNING_DAYS)
                SaveScreenshot(w, "field_dialog_warning_days");
            dialog::Click(w, IDOK);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(value, c.expected);
    }
}

// Each way of closing is tried after all five fields were changed, so a write to any of them would
// show in the comparisons at the end.
TEST_F(FieldDialogTest, CancelEscAndTheCloseBoxWriteNothing) {
    struct Case {
        const char* name;
        std::function<void(CFieldDialog&, QDialog*)> close;
    };
    const Case cases[] = {
        {"Cancel", [](CFieldDialog&, QDialog* w) { dialog::Click(w, IDCANCEL); }},
        {"Esc", [](CFieldDialog&, QDialog* w) { PressKey(dialog::Edit(w, IDC_MESSAGE), Qt::Key_Escape); }},
        {"close box", [](CFieldDialog&, QDialog* w) { w->close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Entry entry;
        // A lone 0xE9 byte is not valid UTF-8, so a message converted and stored again would
        // differ from the copy too.
        entry.message = "Caf\xe9";
        const Entry before = entry;
        CFieldDialog dialog(IDD_EVENT_ENTRY);
        entry.Bind(dialog);
        const int result = RunDialog(dialog, [&](CFieldDialog& d, QDialog* w) {
            dialog::Retype(w, IDC_MONTH, "3");
            dialog::Retype(w, IDC_DAY, "");
            dialog::Retype(w, IDC_YEAR, "1999");
            PressKey(dialog::TypeList(w), Qt::Key_Down);
            dialog::Retype(w, IDC_MESSAGE, "changed");
            c.close(d, w);
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(entry.month, before.month);
        EXPECT_EQ(entry.day, before.day);
        EXPECT_EQ(entry.year, before.year);
        EXPECT_EQ(entry.type, before.type);
        EXPECT_EQ(entry.message, before.message);
        EXPECT_EQ(dialog.m_bindings.size(), 5u) << "freed only by the destructor";
    }
}

// The stored bytes are replaced only if the text at OK differs from the text first shown. Typing x
// and deleting it ends with the same text, so the Windows-1252 bytes stay. A real change stores
// the whole text as UTF-8: é goes from E9 to C3 A9 and € from 80 to E2 82 AC.
TEST_F(FieldDialogTest, TextLeftAsItWasKeepsItsBytes) {
    struct Case {
        const char* name;
        std::string message;
        std::function<void(QLineEdit*)> edit;
        std::string expected;
    };
    // The blank after \x80 matters: a hex escape takes in every hex digit that follows, so a 5
    // right behind it would become part of the escape.
    const std::string cp1252 = "Caf\xe9 \x80 5";  // "Café € 5" in Windows-1252
    const Case cases[] = {
        {"Windows-1252 left alone", cp1252, [](QLineEdit*) {}, cp1252},
        {"Windows-1252 changed and changed back", cp1252,
         [](QLineEdit* e) {
             TypeText(e, "x");
             PressKey(e, Qt::Key_Backspace);
         },
         cp1252},
        {"Windows-1252 changed", cp1252, [](QLineEdit* e) { TypeText(e, "!"); }, "Caf\xc3\xa9 \xe2\x82\xac 5!"},
        {"UTF-8 left alone", "Caf\xc3\xa9", [](QLineEdit*) {}, "Caf\xc3\xa9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string message = c.message;
        CFieldDialog dialog(IDD_EVENT_ENTRY);
        dialog.AddTextField(IDC_MESSAGE, &message);
        const int result = RunDialog(dialog, [&](CFieldDialog&, QDialog* w) {
            QLineEdit* edit = dialog::Edit(w, IDC_MESSAGE);
            if (c.message == cp1252) {
                EXPECT_EQ(edit->text(), QString::fromUtf8("Caf\xc3\xa9 \xe2\x82\xac 5"));
            }
            // Moves the cursor to the end without selecting. With the text selected, typing would
            // replace it instead of adding to it.
            edit->end(false);
            c.edit(edit);
            dialog::Click(w, IDOK);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(message, c.expected);
    }
}

TEST_F(FieldDialogTest, BindingsAreFilledAndWrittenInTheOrderAdded) {
    // One variable bound to two fields: the later binding shows its value last and writes last.
    struct Case {
        const char* name;
        int first, second;
        int expected;
    };
    // Both fields start at 5, then day holds 4 and month holds 9. With day bound first, 4 is
    // written and then 9 over it; the other way round, 9 is written first and 4 stays.
    const Case cases[] = {{"day, then month", IDC_DAY, IDC_MONTH, 9}, {"month, then day", IDC_MONTH, IDC_DAY, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int value = 5;
        CFieldDialog dialog(IDD_EVENT_ENTRY);
        dialog.AddIntField(c.first, &value);
        dialog.AddIntField(c.second, &value);
        RunDialog(dialog, [](CFieldDialog& d, QDialog* w) {
            EXPECT_EQ(d.GetDlgItemText(IDC_DAY), "5");
            EXPECT_EQ(d.GetDlgItemText(IDC_MONTH), "5");
            dialog::Retype(w, IDC_DAY, "4");
            dialog::Retype(w, IDC_MONTH, "9");
            dialog::Click(w, IDOK);
        });
        EXPECT_EQ(value, c.expected);
    }
}

// m_strCaption is left unset here. With it set, the first test gets "Add New Event" from the same
// template that shows "New Entry" in this one.
TEST_F(FieldDialogTest, TheTemplatesCaptionStaysWhenNoneIsSet) {
    for (unsigned id : {IDD_WARNING_DAYS, IDD_EVENT_ENTRY}) {
        SCOPED_TRACE(id);
        CFieldDialog dialog(id);
        RunDialog(dialog, [id](CFieldDialog&, QDialog* w) {
            EXPECT_EQ(w->windowTitle(), id == IDD_WARNING_DAYS ? "Number of Warning Days" : "New Entry");
            dialog::Click(w, IDCANCEL);
        });
    }
}

TEST_F(FieldDialogTest, OpensCentredOverTheMainWindow) {
    QPoint first;
    CFieldDialog dialog(IDD_EVENT_ENTRY);
    RunDialog(dialog, [&](CFieldDialog&, QDialog* w) {
        EXPECT_EQ(w->parentWidget(), &frame) << "the main window owns the dialog";
        first = w->frameGeometry().topLeft();
        EXPECT_EQ(first, CenteredPosition(w->frameGeometry(), frame.frameGeometry()));
        dialog::Click(w, IDCANCEL);
    });

    // Both dialogs come from one template and have the same size, so the second corner must shift
    // by exactly the frame's move. A remembered position would fail here.
    frame.move(frame.pos() + QPoint(200, 120));
    CFieldDialog again(IDD_EVENT_ENTRY);
    RunDialog(again, [&](CFieldDialog&, QDialog* w) {
        EXPECT_EQ(w->frameGeometry().topLeft(), first + QPoint(200, 120));
        dialog::Click(w, IDCANCEL);
    });
}

// Detaching the frame is not enough: hidden, it cannot be the active window either, which the
// ASSERT confirms before the dialog opens. The dialog is then centred on the full geometry of the
// primary screen, not on its available area.
TEST_F(FieldDialogTest, WithoutAMainWindowTheScreen) {
    app.m_pMainWnd = nullptr;
    frame.hide();
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    CFieldDialog dialog(IDD_WARNING_DAYS);
    RunDialog(dialog, [&](CFieldDialog&, QDialog* w) {
        EXPECT_EQ(w->frameGeometry().topLeft(),
                  CenteredPosition(w->frameGeometry(), QGuiApplication::primaryScreen()->geometry()));
        dialog::Click(w, IDCANCEL);
    });
}

// The keys go to whatever has the focus, so the check that OK holds it comes before the close
// step. Esc gives IDCANCEL even with the focus on OK.
TEST_F(FieldDialogTest, AboutBox) {
    struct Case {
        const char* name;
        std::function<void(CFieldDialog&, QDialog*)> close;
        int expected;
    };
    const Case cases[] = {
        {"OK", [](CFieldDialog&, QDialog* w) { dialog::Click(w, IDOK); }, IDOK},
        {"Enter", [](CFieldDialog&, QDialog*) { PressFocusKey(Qt::Key_Return); }, IDOK},
        {"Esc", [](CFieldDialog&, QDialog*) { PressFocusKey(Qt::Key_Escape); }, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFieldDialog about(IDD_ABOUTBOX);
        const int result = RunDialog(about, [&](CFieldDialog& d, QDialog* w) {
            EXPECT_EQ(w->windowTitle(), "About Yorvel");
            EXPECT_EQ(QApplication::focusWidget(), d.GetDlgItem(IDOK));
            c.close(d, w);
        });
        EXPECT_EQ(result, c.expected);
    }
}
}  // namespace
