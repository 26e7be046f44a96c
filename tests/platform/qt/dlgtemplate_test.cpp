/*
 * Checks the windows and controls built from the program's dialog templates: their kinds, ids,
 * texts, order, focus, flags and pixel positions. Templates() holds the expected contents, written
 * out by hand, for the tests that go through each dialog. Tests that need a live window open it
 * with CDialog and check it in a ModalDriver callback, which must end with Esc so that DoModal
 * returns. The others let CDlgTemplate create the controls in a plain widget, with no modal loop.
 * Controls are often found by their position, so the order that ControlsInTemplateOrder restores
 * matters throughout.
 */
#include <cstdlib>
#include <vector>

#include <QAccessible>
#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "platform/qt/dialog.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/wndcontrol.h"
#include "resources/resource.h"
#include "resources/resources.h"
#include "tests/support/modaldriver.h"
#include "tests/support/widgetinput.h"

namespace {
// The templates are looked up in the resources set here, and they are taken away again after each
// test.
class DlgTemplateTest : public ::testing::Test {
protected:
    void SetUp() override { AfxSetResources(&ProgramResources()); }
    void TearDown() override { AfxSetResources(nullptr); }
};

// Gives 0 for a null widget and also for one without the property, so 0 in a tab walk means that
// the focus was on something that is not a template control.
int CtrlId(const QWidget* w) { return w ? w->property(kCtrlIdProperty).toInt() : 0; }

// The controls of a window in template order: Qt lists children bottom to top, and the
// template's first control is on top.
std::vector<QWidget*> ControlsInTemplateOrder(QWidget* window) {
    std::vector<QWidget*> out;
    for (QObject* child : window->children()) {
        // Leaves out separate windows and widgets without a control id, which did not come from
        // the template. Inserting at the front turns Qt's bottom-to-top order round.
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow() && w->property(kCtrlIdProperty).isValid())
            out.insert(out.begin(), w);
    }
    return out;
}

// Combo boxes and plain frames give an empty string; their table entries have a null text, so they
// are not compared.
QString TextOf(const QWidget* w) {
    if (auto* edit = qobject_cast<const QLineEdit*>(w))
        return edit->text();
    if (auto* label = qobject_cast<const QLabel*>(w))
        return label->text();
    if (auto* button = qobject_cast<const QPushButton*>(w))
        return button->text();
    return QString();
}

// What a control should be, written out from the dialogs' descriptions. A null text is not
// checked (the about box's own wording).
struct Control {
    // -1 is shared by the labels and frames, so those can be told apart only by their position.
    int id;
    // Compared with the exact class name. A cast would not do, as a QLabel is also a QFrame.
    const char* widget;
    const char* text;
};

// The expected look of one dialog. The controls are in template order, which need not be the order
// Tab follows.
struct TemplateCase {
    const char* name;
    unsigned id;
    const char* caption;
    bool closeBox;
    std::vector<Control> controls;
    std::vector<int> tabOrder;  // the first takes the focus
};

// Built on the first call and shared by the tests that use it. The texts must match the resources
// letter for letter, so a change of wording there has to be made here too.
const std::vector<TemplateCase>& Templates() {
    static const std::vector<TemplateCase> cases = {
        {"event_entry", IDD_EVENT_ENTRY, "New Entry", true,
         {{IDC_MONTH, "QLineEdit", ""},
          {IDC_DAY, "QLineEdit", ""},
          {IDC_YEAR, "QLineEdit", ""},
          {IDC_EVENT_TYPE, "QComboBox", nullptr},
          {IDC_MESSAGE, "QLineEdit", ""},
          {IDOK, "QPushButton", "OK"},
          {IDCANCEL, "QPushButton", "Cancel"},
          {-1, "QLabel", "Day"},
          {-1, "QLabel", "Month"},
          {-1, "QLabel", "Year"},
          {-1, "QLabel", "Message"},
          {-1, "QLabel", "Event Type"},
          {-1, "QFrame", nullptr},
          {-1, "QLabel", "Date"}},
         {IDC_MONTH, IDC_DAY, IDC_YEAR, IDC_EVENT_TYPE, IDC_MESSAGE, IDOK, IDCANCEL}},
        {"warning_days", IDD_WARNING_DAYS, "Number of Warning Days", false,
         {{IDC_WARNING_DAYS, "QLineEdit", ""},
          {IDOK, "QPushButton", "OK"},
          {IDCANCEL, "QPushButton", "Cancel"},
          {-1, "QLabel",
           "Enter the number of days previous to the event that you wish to warned of the upcoming event."},
          {-1, "QFrame", nullptr}},
         {IDC_WARNING_DAYS, IDOK, IDCANCEL}},
        {"about", IDD_ABOUTBOX, "About Yorvel", false,
         {{-1, "QLabel", ""},
          {-1, "QLabel", "Yorvel Version 2.0"},
          {-1, "QLabel", nullptr},
          {IDOK, "QPushButton", "OK"},
          {-1, "QLabel", nullptr},
          {-1, "QLabel", nullptr},
          {-1, "QLabel", nullptr},
          {-1, "QLabel", nullptr},
          {-1, "QLabel", nullptr},
          {-1, "QLabel", nullptr},
          {-1, "QLabel", nullptr},
          {-1, "QLabel", nullptr}},
         {IDOK}},
    };
    return cases;
}

// What Tab walks through, starting at the focus, until it comes back round.
std::vector<int> TabWalk() {
    std::vector<int> ids;
    QWidget* first = QApplication::focusWidget();
    // Stops after 20 steps, so a tab chain that never returns to its start fails the comparison
    // and does not hang the test. The longest expected walk has seven stops.
    for (QWidget* w = first; w && ids.size() < 20;) {
        ids.push_back(CtrlId(w));
        PressKey(w, Qt::Key_Tab);
        w = QApplication::focusWidget();
        if (w == first)
            break;
    }
    return ids;
}

TEST_F(DlgTemplateTest, EveryDialogsControlsTabOrderAndFocus) {
    for (const TemplateCase& c : Templates()) {
        SCOPED_TRACE(c.name);
        CDialog dialog(c.id);
        ModalDriver driver;
        driver.Then([&](QWidget* w) {
            auto* window = qobject_cast<QDialog*>(w);
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(window->windowTitle(), c.caption);
            // A title bar, a close box only with a system menu, never a minimise or maximise box.
            const Qt::WindowFlags titleBar = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
            // (Qt gives a window with a close box a system menu as well.)
            const Qt::WindowFlags closeBox = Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint;
            // Compares the complete set of flags, so an extra minimise or maximise hint fails as
            // well as a missing one.
            EXPECT_EQ(window->windowFlags(), c.closeBox ? titleBar | closeBox : titleBar);
            EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "fixed size";
            // The template's size, wider only where the caption needs it, the controls moved
            // by half the extra width so that they stay centred.
            const CDlgTemplate layout(*AfxFindDialogTemplate(c.id));
            EXPECT_EQ(window->height(), layout.GetSize().height());
            EXPECT_GE(window->width(), layout.GetSize().width());
            // A second set of controls from the same layout, placed in a bare widget, gives the
            // positions before any shift. Their owner deletes them at the end of the callback.
            QWidget plain;
            const std::vector<QWidget*> placed = layout.CreateControls(&plain);
            // One control is enough to measure the shift, as all are meant to move by the same
            // amount.
            const int shift = ControlsInTemplateOrder(window).front()->x() - placed.front()->x();
            // Half of an odd width cannot be a whole pixel, so a difference of 1 is allowed: with
            // 7 pixels extra and a shift of 3, 2 * 3 - 7 is -1.
            EXPECT_LE(std::abs(2 * shift - (window->width() - layout.GetSize().width())), 1) << shift;
            // Only OK may be the default button, since that is the one Enter presses from a field.
            for (QPushButton* button : window->findChildren<QPushButton*>())
                EXPECT_EQ(button->isDefault(), CtrlId(button) == IDOK);

            const std::vector<QWidget*> controls = ControlsInTemplateOrder(window);
            // Fatal, because the loop below uses the same index for both lists.
            ASSERT_EQ(controls.size(), c.controls.size());
            for (std::size_t i = 0; i < controls.size(); ++i) {
                SCOPED_TRACE(testing::Message() << "control " << i + 1);
                EXPECT_EQ(CtrlId(controls[i]), c.controls[i].id);
                EXPECT_STREQ(controls[i]->metaObject()->className(), c.controls[i].widget);
                if (c.controls[i].text) {
                    EXPECT_EQ(TextOf(controls[i]), c.controls[i].text);
                }
            }
            // Comes after the checks of the controls, since walking with Tab moves the focus. The
            // first id in the list is also the check on which control had the focus at opening.
            EXPECT_EQ(TabWalk(), c.tabOrder);
            SaveScreenshot(window, QStringLiteral("dialog_%1").arg(c.name));
            PressKey(window, Qt::Key_Escape);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
}

// A window manager draws the caption in a bold title font beside the window's icon and up to
// three buttons, each at least as wide as the text is high, and elides what does not fit.
TEST_F(DlgTemplateTest, EveryCaptionShowsWhole) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const QFontMetrics metrics(font);
    for (const TemplateCase& c : Templates()) {
        SCOPED_TRACE(c.name);
        CDialog dialog(c.id);
        ModalDriver driver;
        driver.Then([&](QWidget* w) {
            // Four boxes, for the icon and three buttons, each as wide as the text is high plus 4
            // pixels. With a text height of 16 that is 4 * 20 = 80 pixels beside the caption.
            EXPECT_GE(w->width(), metrics.horizontalAdvance(c.caption) + 4 * (metrics.height() + 4));
            PressKey(w, Qt::Key_Escape);
        });
        dialog.DoModal();
    }
}

TEST_F(DlgTemplateTest, EventTypesAndTheSunkenFrames) {
    CDialog dialog(IDD_EVENT_ENTRY);
    ModalDriver driver;
    driver.Then([&](QWidget* w) {
        auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(IDC_EVENT_TYPE));
        ASSERT_NE(combo, nullptr);
        EXPECT_FALSE(combo->isEditable());
        QStringList entries;
        for (int i = 0; i < combo->count(); ++i)
            entries << combo->itemText(i);
        // The order counts as much as the wording, because the rest of the code selects entries by
        // index.
        EXPECT_EQ(entries, QStringList({"Birthday", "Anniversay", "Alarm (Displays Once)", "Annual Event (Hide Years)",
                                        "Annual Event (Show Years)"}));

        // The frame around the date fields is sunken, and lets clicks reach the fields under it.
        auto* frame = qobject_cast<QFrame*>(ControlsInTemplateOrder(w)[12]);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->frameShadow(), QFrame::Sunken);
        for (int id : {IDC_MONTH, IDC_DAY, IDC_YEAR}) {
            QWidget* field = dialog.GetDlgItem(id);
            // childAt finds the widget a click at that point would reach, so a frame that took the
            // mouse would be returned in place of the field.
            EXPECT_EQ(w->childAt(field->geometry().center()), field) << id;
        }
        PressKey(w, Qt::Key_Escape);
    });
    dialog.DoModal();
}

TEST_F(DlgTemplateTest, AboutBoxShowsTheIcon) {
    CDialog dialog(IDD_ABOUTBOX);
    ModalDriver driver;
    driver.Then([&](QWidget* w) {
        // The icon is the first control in the about box's template.
        auto* icon = qobject_cast<QLabel*>(ControlsInTemplateOrder(w)[0]);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->pixmap().size(), QSize(32, 32));
        // The label takes the size of the picture and not the one in the template, so neither
        // scaling nor clipping can occur.
        EXPECT_EQ(icon->size(), QSize(32, 32));
        PressKey(w, Qt::Key_Escape);
    });
    dialog.DoModal();
}

TEST_F(DlgTemplateTest, EachFieldIsNamedByItsLabel) {
    struct Case {
        unsigned dialog;
        int id;
        const char* label;
    };
    const Case cases[] = {
        {IDD_EVENT_ENTRY, IDC_MONTH, "Month"},
        {IDD_EVENT_ENTRY, IDC_DAY, "Day"},
        {IDD_EVENT_ENTRY, IDC_YEAR, "Year"},
        {IDD_EVENT_ENTRY, IDC_EVENT_TYPE, "Event Type"},
        {IDD_EVENT_ENTRY, IDC_MESSAGE, "Message"},
        {IDD_WARNING_DAYS, IDC_WARNING_DAYS,
         "Enter the number of days previous to the event that you wish to warned of the upcoming event."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QWidget parent;
        // The CDlgTemplate is a temporary and is gone after this line; the controls stay, because
        // they belong to parent.
        CDlgTemplate(*AfxFindDialogTemplate(c.dialog)).CreateControls(&parent);
        QWidget* field = AfxFindDlgItem(&parent, c.id);
        ASSERT_NE(field, nullptr);
        // Goes through all the labels and does not stop at the first match, so a second label tied
        // to the same field is noticed.
        const QLabel* buddyOf = nullptr;
        for (const QLabel* label : parent.findChildren<QLabel*>()) {
            if (label->buddy() == field) {
                EXPECT_EQ(buddyOf, nullptr) << "one label per field";
                buddyOf = label;
            }
        }
        ASSERT_NE(buddyOf, nullptr);
        EXPECT_EQ(buddyOf->text(), c.label);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
        ASSERT_NE(accessible, nullptr);
        // The name a screen reader would speak. The edit fields and the list carry no caption of
        // their own, so it has to come from the buddy label.
        EXPECT_EQ(accessible->text(QAccessible::Name), c.label);
    }
}

// Dialog units against the live font: a quarter of the average width of the 52 letters and
// an eighth of the font's height, rounded to the nearest pixel.
int Round(long long num, long long den) { return static_cast<int>((num + den / 2) / den); }

// Works out each position again from the template's numbers and the live font, so the test holds
// on machines where the font's pixel sizes differ.
TEST_F(DlgTemplateTest, DialogUnitsFollowTheFontMetrics) {
    struct FontCase {
        unsigned id;
        const char* family;
        int pointSize;
    };
    const FontCase cases[] = {
        {IDD_EVENT_ENTRY, "Liberation Sans", 8},
        {IDD_WARNING_DAYS, "Liberation Sans", 8},
        {IDD_ABOUTBOX, "Liberation Sans", 8},
        {IDD_EVENTS_FORM, "Liberation Serif", 10},
    };
    for (const FontCase& c : cases) {
        SCOPED_TRACE(c.id);
        const DialogTemplate* tmpl = AfxFindDialogTemplate(c.id);
        ASSERT_NE(tmpl, nullptr);
        QWidget parent;
        const CDlgTemplate layout(*tmpl);
        const std::vector<QWidget*> controls = layout.CreateControls(&parent);

        // QFontInfo tells which font is really in use, not the one asked for. A missing font
        // therefore shows up here and not as puzzling pixel differences further down.
        const QFontInfo info(parent.font());
        EXPECT_EQ(info.family(), c.family);
        EXPECT_EQ(info.pointSize(), c.pointSize);
        const QFontMetrics metrics(parent.font());
        const int letters = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        // If the 52 letters are 312 pixels wide, this is (312 + 26) / 52 = 6 pixels.
        const int baseX = Round(letters, 52);
        const int baseY = metrics.height();
        EXPECT_EQ(layout.GetBaseUnits(), QSize(baseX, baseY));
        // With a horizontal base of 6, a width of 50 units is 300 / 4 = 75 pixels.
        EXPECT_EQ(layout.GetSize(), QSize(Round(tmpl->cx * baseX, 4), Round(tmpl->cy * baseY, 8)));

        ASSERT_EQ(controls.size(), tmpl->items.size());
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const DialogItem& item = tmpl->items[i];
            SCOPED_TRACE(testing::Message() << "control " << i + 1);
            const int left = Round(item.x * baseX, 4), top = Round(item.y * baseY, 8);
            // The right and bottom edges are rounded and the size is their distance from the left
            // and top, so controls that touch in the template also touch on the screen. With a
            // base of 6, x = 1 and cx = 1 give edges at 2 and 3, so a width of 1, where rounding
            // cx alone would give 2.
            const QRect expected(left, top, Round((item.x + item.cx) * baseX, 4) - left,
                                 Round((item.y + item.cy) * baseY, 8) - top);
            const QRect actual = controls[i]->geometry();
            // The class is checked along with the style, because the same style bits mean
            // something else on a control that is not a static. An icon takes its size from its
            // picture, so only its corner is compared.
            if ((item.style & SS_TYPEMASK) == SS_ICON && std::string_view(item.className) == kClassStatic) {
                EXPECT_EQ(actual.topLeft(), expected.topLeft());
            } else if (qobject_cast<QComboBox*>(controls[i])) {
                // The template's height includes the list; the widget is the closed part.
                EXPECT_EQ(actual.topLeft(), expected.topLeft());
                EXPECT_EQ(actual.width(), expected.width());
                // The closed part has the height the widget itself asks for, and the template's
                // taller figure must not stretch it.
                EXPECT_EQ(actual.height(), controls[i]->sizeHint().height());
                EXPECT_LT(actual.height(), expected.height());
            } else {
                EXPECT_EQ(actual, expected);
            }
        }
    }
}
}  // namespace
