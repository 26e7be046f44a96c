/*
 * Opens the program's own dialogs through CDialog and checks item text, numbers, list selection,
 * typing, and what DoModal returns for each way of closing. DoModal does not return while the
 * dialog is open, so a test first queues its checks with a ModalDriver and then calls it.
 * RunDialog wraps that sequence and ends it with Esc, while the tests about closing queue an
 * action that closes the window itself. The fixture has to set the resources first, as the dialogs
 * are looked up there by id.
 */
#include <climits>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "platform/qt/dataexchange.h"
#include "platform/qt/dialog.h"
#include "platform/qt/wndcontrol.h"
#include "resources/resource.h"
#include "resources/resources.h"
#include "tests/support/modaldriver.h"
#include "tests/support/widgetinput.h"

namespace {
// Sets the program's resources before each test and takes them away after it, so that no other
// test comes to depend on them by accident.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override { AfxSetResources(&ProgramResources()); }
    void TearDown() override { AfxSetResources(nullptr); }
};

// The dialog's window, while the driver acts on it.
QDialog* AsDialog(QWidget* w) {
    auto* dialog = qobject_cast<QDialog*>(w);
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value. Callers have to check for null.
    EXPECT_NE(dialog, nullptr);
    return dialog;
}

// Runs a dialog on the template, does act while it is open, then presses Esc on it.
int RunDialog(CDialog& dialog, const std::function<void(QDialog*)>& act) {
    ModalDriver driver;
    // Queued before DoModal is called; capturing by reference works because act and the driver
    // outlive that call.
    driver.Then([&](QWidget* w) {
        QDialog* window = AsDialog(w);
        if (!window)
            return;
        act(window);
        // act may have closed the dialog already, and then there is nothing left to press Esc on.
        if (window->isVisible())
            PressKey(window, Qt::Key_Escape);
    });
    return dialog.DoModal();
}

TEST_F(DialogTest, GetDlgItemIntReadsSignedDecimal) {
    struct Case {
        const char* text;
        int value;
        bool translated;
    };
    // Leading blanks and tabs are skipped, a sign must touch its digits ("- 5" fails), and the
    // number ends at the first other character ("12abc" is 12). A number out of range gives 0 and
    // false and does not wrap: 2147483648 is one above INT_MAX, while -2147483648 still fits.
    const Case cases[] = {
        {" 12", 12, true},
        {"-5", -5, true},
        {"abc", 0, false},
        {"", 0, false},
        {"2147483648", 0, false},
        {"-2147483648", INT_MIN, true},
        {"2147483647", INT_MAX, true},
        {"\t 7", 7, true},
        {"12abc", 12, true},
        {"- 5", 0, false},
        {"-", 0, false},
        {"99999999999999999999", 0, false},
    };
    CDialog dialog(IDD_WARNING_DAYS);
    RunDialog(dialog, [&](QDialog*) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "\"" << c.text << "\"");
            dialog.SetDlgItemText(IDC_WARNING_DAYS, c.text);
            // Starts as the opposite of what is expected, so a call that leaves the flag untouched
            // fails.
            bool translated = !c.translated;
            EXPECT_EQ(dialog.GetDlgItemInt(IDC_WARNING_DAYS, &translated), c.value);
            EXPECT_EQ(translated, c.translated);
            EXPECT_EQ(dialog.GetDlgItemInt(IDC_WARNING_DAYS), c.value);
        }
    });
}

TEST_F(DialogTest, DlgItemIntSignedAndUnsigned) {
    CDialog dialog(IDD_WARNING_DAYS);
    RunDialog(dialog, [&](QDialog*) {
        dialog.SetDlgItemInt(IDC_WARNING_DAYS, -5);
        EXPECT_EQ(dialog.GetDlgItemText(IDC_WARNING_DAYS), "-5");
        dialog.SetDlgItemInt(IDC_WARNING_DAYS, INT_MIN);
        EXPECT_EQ(dialog.GetDlgItemText(IDC_WARNING_DAYS), "-2147483648");
        // Passing false writes the same 32 bits as an unsigned number, so -1 becomes 4294967295.
        // Reading that text back as unsigned gives those bits again, which are -1 in the int
        // returned.
        dialog.SetDlgItemInt(IDC_WARNING_DAYS, -1, false);
        EXPECT_EQ(dialog.GetDlgItemText(IDC_WARNING_DAYS), "4294967295");
        EXPECT_EQ(dialog.GetDlgItemInt(IDC_WARNING_DAYS, nullptr, false), -1);
        dialog.SetDlgItemText(IDC_WARNING_DAYS, "-1");
        bool translated = true;
        // An unsigned read does not accept a minus sign, so "-1" fails with 0 where a signed read
        // would succeed.
        EXPECT_EQ(dialog.GetDlgItemInt(IDC_WARNING_DAYS, &translated, false), 0);
        EXPECT_FALSE(translated);
    });
    // A number field shows a negative number set by the program, though none can be typed.
    CDialog entry(IDD_EVENT_ENTRY);
    RunDialog(entry, [&](QDialog*) {
        entry.SetDlgItemInt(IDC_DAY, -5);
        EXPECT_EQ(entry.GetDlgItemText(IDC_DAY), "-5");
        EXPECT_EQ(entry.GetDlgItemInt(IDC_DAY), -5);
    });
}

TEST_F(DialogTest, DropDownSelection) {
    struct Case {
        int index;
        int selected;
        const char* shown;
    };
    // The list has five entries, so 4 is the last valid index and 5 the first beyond it. Any index
    // outside clears the selection; it is neither ignored nor moved to the nearest entry.
    const Case cases[] = {
        {0, 0, "Birthday"}, {4, 4, "Annual Event (Show Years)"}, {5, -1, ""}, {7, -1, ""}, {-1, -1, ""}, {-2, -1, ""},
    };
    CDialog dialog(IDD_EVENT_ENTRY);
    RunDialog(dialog, [&](QDialog*) {
        auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(IDC_EVENT_TYPE));
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(dialog.GetDlgItemCurSel(IDC_EVENT_TYPE), -1) << "nothing selected at first";
        for (const Case& c : cases) {
            SCOPED_TRACE(c.index);
            // Selects a valid entry first. If a bad index were ignored, 2 would still be selected
            // and the case would fail.
            dialog.SetDlgItemCurSel(IDC_EVENT_TYPE, 2);
            dialog.SetDlgItemCurSel(IDC_EVENT_TYPE, c.index);
            EXPECT_EQ(dialog.GetDlgItemCurSel(IDC_EVENT_TYPE), c.selected);
            EXPECT_EQ(combo->currentText(), c.shown);
        }
    });
}

TEST_F(DialogTest, NumberFieldsTakeDigitsOnly) {
    CDialog entry(IDD_EVENT_ENTRY);
    RunDialog(entry, [&](QDialog*) {
        for (int id : {IDC_MONTH, IDC_DAY, IDC_YEAR}) {
            SCOPED_TRACE(id);
            // Unwanted characters are dropped one by one while the digits around them stay, so
            // "1a-2 3." leaves "123".
            TypeText(entry.GetDlgItem(id), "1a-2 3.");
            EXPECT_EQ(entry.GetDlgItemText(id), "123");
        }
        TypeText(entry.GetDlgItem(IDC_MESSAGE), "1a-2 3.");
        EXPECT_EQ(entry.GetDlgItemText(IDC_MESSAGE), "1a-2 3.");
    });
    CDialog days(IDD_WARNING_DAYS);
    RunDialog(days, [&](QDialog*) {
        // The warning days field has no such limit, so text like "-5x" can reach GetDlgItemInt.
        TypeText(days.GetDlgItem(IDC_WARNING_DAYS), "-5x");
        EXPECT_EQ(days.GetDlgItemText(IDC_WARNING_DAYS), "-5x");
    });
}

TEST_F(DialogTest, OkCancelEnterEscAndTheCloseBox) {
    struct Case {
        const char* name;
        unsigned templateId;
        // Must close the dialog itself, as this test adds no Esc of its own.
        std::function<void(CDialog&, QDialog*)> act;
        int expected;
    };
    // Enter in a field acts as OK, and Esc and the close box as Cancel. The about box shows that
    // Esc gives IDCANCEL even where there is no Cancel button.
    const Case cases[] = {
        {"OK button", IDD_EVENT_ENTRY,
         [](CDialog& d, QDialog*) { qobject_cast<QPushButton*>(d.GetDlgItem(IDOK))->click(); }, IDOK},
        {"Cancel button", IDD_EVENT_ENTRY,
         [](CDialog& d, QDialog*) { qobject_cast<QPushButton*>(d.GetDlgItem(IDCANCEL))->click(); }, IDCANCEL},
        {"Enter in a field", IDD_EVENT_ENTRY, [](CDialog& d, QDialog*) { PressKey(d.GetDlgItem(IDC_YEAR), Qt::Key_Return); },
         IDOK},
        {"Enter on the number field", IDD_WARNING_DAYS,
         [](CDialog& d, QDialog*) { PressKey(d.GetDlgItem(IDC_WARNING_DAYS), Qt::Key_Enter); }, IDOK},
        {"Esc in a field", IDD_EVENT_ENTRY, [](CDialog& d, QDialog*) { PressKey(d.GetDlgItem(IDC_DAY), Qt::Key_Escape); },
         IDCANCEL},
        {"Esc without a Cancel button", IDD_ABOUTBOX, [](CDialog&, QDialog* w) { PressKey(w, Qt::Key_Escape); }, IDCANCEL},
        {"close box", IDD_EVENT_ENTRY, [](CDialog&, QDialog* w) { w->close(); }, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDialog dialog(c.templateId);
        ModalDriver driver;
        driver.Then([&](QWidget* w) {
            if (QDialog* window = AsDialog(w))
                c.act(dialog, window);
        });
        EXPECT_EQ(dialog.DoModal(), c.expected);
        EXPECT_EQ(dialog.GetWindow(), nullptr) << "the window goes with DoModal";
    }
}

TEST_F(DialogTest, TemplateNotFound) {
    ModalDriver driver;  // fails the test if anything opens
    CDialog dialog(4242);
    // The exact value is left open; what matters is that a caller does not take the failure for an
    // OK.
    EXPECT_NE(dialog.DoModal(), IDOK);
}

TEST_F(DialogTest, AParentOwnsTheWindowAndMayTakeItAway) {
    // On the heap because the callback below deletes it while the dialog is still running.
    auto* owner = new QWidget;
    owner->show();
    auto* child = new QWidget(owner);
    // The parent given is a child widget, but the dialog must belong to the top-level window
    // around it.
    CDialog dialog(IDD_WARNING_DAYS, child);
    ModalDriver driver;
    driver.Then([&](QWidget* w) {
        EXPECT_EQ(w->parentWidget(), owner) << "the parent's window owns the dialog";
        delete owner;  // closes the dialog's window with it, but not the dialog object
    });
    EXPECT_NE(dialog.DoModal(), IDOK);
    // The CDialog object outlives its window: it must have dropped its pointer, and reading an
    // item then gives an empty text.
    EXPECT_EQ(dialog.GetWindow(), nullptr);
    EXPECT_EQ(dialog.GetDlgItemText(IDC_WARNING_DAYS), "");
}

// A derived dialog sees its handlers called through the buttons and keys.
class CountingDialog : public CDialog {
public:
    using CDialog::CDialog;
    // One counter per virtual handler. The overrides for opening, OK and Cancel count and then
    // call the base, so the dialog still behaves as usual.
    int inits = 0, oks = 0, cancels = 0, exchanges = 0;

protected:
    bool OnInitDialog() override {
        ++inits;
        return CDialog::OnInitDialog();
    }
    void OnOK() override {
        ++oks;
        CDialog::OnOK();
    }
    void OnCancel() override {
        ++cancels;
        CDialog::OnCancel();
    }
    void DoDataExchange(CDataExchange*) override { ++exchanges; }
};

TEST_F(DialogTest, HandlersAreVirtual) {
    CountingDialog ok(IDD_WARNING_DAYS);
    ModalDriver driver;
    // The key goes to whatever has the focus at opening, which tests the starting focus along with
    // the default button.
    driver.Then([&](QWidget*) { PressFocusKey(Qt::Key_Return); });
    EXPECT_EQ(ok.DoModal(), IDOK);
    EXPECT_EQ(ok.inits, 1);
    EXPECT_EQ(ok.oks, 1);
    EXPECT_EQ(ok.cancels, 0);
    EXPECT_EQ(ok.exchanges, 2) << "to the controls at opening, back at OK";

    CountingDialog cancel(IDD_EVENT_ENTRY);
    // The same driver serves a second dialog; the close box has to arrive at OnCancel just as the
    // button does.
    driver.Then([&](QWidget* w) { AsDialog(w)->close(); });
    EXPECT_EQ(cancel.DoModal(), IDCANCEL);
    EXPECT_EQ(cancel.oks, 0);
    EXPECT_EQ(cancel.cancels, 1);
    // Only the exchange at opening: a cancelled dialog does not read its controls back.
    EXPECT_EQ(cancel.exchanges, 1);
}
}  // namespace
