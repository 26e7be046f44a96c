// The events view in the real window: the first layout, the columns, the rows of a refresh,
// and the two commands that need a selected row.
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include "platform/qt/listctrlmodel.h"
#include "resources/resource.h"
#include "tests/support/modaldriver.h"
#include "tests/support/widgetinput.h"
#include "tests/ui/windowfixture.h"

namespace {

QString Text(QWidget* w) { return w->property("text").toString(); }

// The expected rectangles are computed from the sizes the controls really have, because the width
// of the date line depends on the font.
TEST_F(WindowTest, FirstLayoutPlacesTheControlsFromTheLiveSizes) {
    CEventsView* view = View();
    QWidget* today = view->GetDlgItem(IDC_TODAY);
    QWidget* todayFrame = view->GetDlgItem(IDC_TODAY_FRAME);
    ASSERT_NE(today, nullptr);
    ASSERT_NE(todayFrame, nullptr);
    EXPECT_TRUE(view->m_bLayoutDone);

    // The bars are in place: the view fills what lies between them.
    EXPECT_GT(view->y(), 0) << "below the toolbar";
    // QRect::bottom() is the last row inside the rectangle, so a view that touches the status bar
    // still passes the strict comparison.
    EXPECT_LT(view->geometry().bottom(), frame->m_wndStatusBar.GetBarWidget()->geometry().top());
    const int W = view->width();
    const int H = view->height();
    const int w = today->width();
    const int h = today->height();
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    // With W = 500, H = 300, w = 200 and h = 30 the date line starts at x = 150, its frame is 220
    // by 50 at (140, 10), and the list is 480 by 220 at (10, 70).
    EXPECT_EQ(today->geometry(), QRect((W - w) / 2, 20, w, h));
    EXPECT_EQ(todayFrame->geometry(), QRect((W - w) / 2 - 10, 10, w + 20, h + 20));
    EXPECT_EQ(List()->geometry(), QRect(10, h + 40, W - 20, H - h - 50));
    // The height cancels out: (h + 40) + (H - h - 50) = H - 10. The 1 makes up for bottom() being
    // inclusive.
    EXPECT_EQ(List()->geometry().bottom() + 1, H - 10);

    EXPECT_EQ(Text(today), "Monday - January 05, 2026");
}

TEST_F(WindowTest, NewAndOpenKeepTheDateLineAndTheColumns) {
    QWidget* today = View()->GetDlgItem(IDC_TODAY);
    const QRect listRect = List()->geometry();
    CEventList list;
    list.AddEvent(Birthday, 19600110, "Mum");
    const std::string path = WriteEvents("family.evt", list);

    // The clock moves but no timer of the view is fired, so New and Open alone must leave Monday's
    // date standing.
    SetTodayForTesting(20260106);  // the program has run past midnight
    app.OnFileNew();
    ASSERT_NE(app.OpenDocumentFile(path), nullptr);
    app.OnFileNew();
    EXPECT_EQ(Text(today), "Monday - January 05, 2026");
    EXPECT_EQ(Model()->columnCount(), 5);
    EXPECT_EQ(List()->geometry(), listRect);
    // Set-up work repeated for each document would show here, and in the column count, as more
    // than 5.
    EXPECT_EQ(View()->m_imageList.GetImageCount(), 5);
}

TEST_F(WindowTest, TheFiveColumns) {
    struct Column {
        const char* title;
        int width;
        Qt::Alignment alignment;
    };
    // In display order, since the index is also the column number. The widths add up to 90 + 75 +
    // 65 + 45 + 300 = 575, the sum used in the scrolling check below.
    const Column columns[] = {
        {"Day", 90, Qt::AlignLeft},   {"Month", 75, Qt::AlignLeft},  {"Day, Year", 65, Qt::AlignRight},
        {"Years", 45, Qt::AlignRight}, {"Event", 300, Qt::AlignLeft},
    };
    ASSERT_EQ(Model()->columnCount(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(columns[i].title);
        EXPECT_EQ(Model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString(), columns[i].title);
        EXPECT_EQ(View()->m_listEvents.GetColumnWidth(i), columns[i].width);
        const auto alignment =
            Qt::Alignment(Model()->headerData(i, Qt::Horizontal, Qt::TextAlignmentRole).toInt());
        // The role's value may carry vertical flags too, so only the horizontal bits are compared.
        EXPECT_EQ(alignment & Qt::AlignHorizontal_Mask, columns[i].alignment);
    }
    // Wider together than the list: it scrolls sideways.
    EXPECT_GT(575, List()->viewport()->width());
    // Compared by address: the list control uses the view's own image list, not a second one.
    EXPECT_EQ(View()->m_listEvents.GetImageList(LVSIL_SMALL), &View()->m_imageList);
    EXPECT_EQ(List()->iconSize(), QSize(16, 16));
}

// Opens a file with one event of each of four types, three of them inside the default warning
// days, counted from January 5, 2026.
class RefreshTest : public WindowTest {
protected:
    // The base class must run first, as it sets up the window that opens the file. The events are
    // added farthest first, so rows that come out nearest first cannot simply be in insertion
    // order.
    void SetUp() override {
        WindowTest::SetUp();
        CEventList list;
        list.AddEvent(Alarm, 20260301, "Dentist");          // 55 days ahead: only with Show All
        list.AddEvent(Anniversary, 19900201, "Wedding");    // 27 days
        list.AddEvent(AnnualHideYears, 20000120, "Bins");   // 15 days, years hidden
        list.AddEvent(Birthday, 19600110, "Mum");           // 5 days
        path = WriteEvents("family.evt", list);
        ASSERT_NE(app.OpenDocumentFile(path), nullptr);
        View()->m_listEvents.FlushChanges();
    }
    // Copies the five texts of row n into strings of its own, so a saved row stays comparable
    // after its record has changed or gone.
    std::vector<std::string> Row(int n) const {
        std::vector<std::string> texts;
        for (int i = 0; i < 5; ++i)
            texts.push_back(View()->m_listEvents.GetItemText(n, i));
        return texts;
    }
    std::string path;
};

// The years column is the year of the next occurrence minus the stored year: 2026 - 1960 = 66 for
// Mum and 2026 - 1990 = 36 for Wedding. Bins leaves it empty because of its type. The image index
// is the event type itself.
TEST_F(RefreshTest, RowsNearestFirstWithTheirImagesAndRecords) {
    using Texts = std::vector<std::string>;
    struct Expected {
        Texts texts;
        int image;
    };
    const Expected rows[] = {
        {{"Saturday", "January", "10, 2026", "66", "Mum"}, Birthday},
        {{"Tuesday", "January", "20, 2026", "", "Bins"}, AnnualHideYears},
        {{"Sunday", "February", "01, 2026", "36", "Wedding"}, Anniversary},
    };
    ASSERT_EQ(View()->m_listEvents.GetItemCount(), 3);
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Row(n), rows[n].texts);
        EXPECT_EQ(Model()->GetItemImage(n), rows[n].image);
        EXPECT_FALSE(Model()->data(Model()->index(n, 0), Qt::DecorationRole).isNull()) << "the picture is drawn";
        // The item data is the address of the record held as an integer, hence the cast back to a
        // pointer.
        const auto* entry = reinterpret_cast<const EventEntry*>(View()->m_listEvents.GetItemData(n));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->m_strMessage, rows[n].texts[4]) << "the row points at the document's record";
    }

    // Lifts the limit of the warning days, so the alarm 55 days ahead joins as the last row. Its
    // year is the current one, which gives 0 years, shown as "0" and not left empty.
    app.m_bShowAll = 1;
    View()->RefreshList();
    ASSERT_EQ(View()->m_listEvents.GetItemCount(), 4);
    EXPECT_EQ(Row(3), (Texts{"Sunday", "March", "01, 2026", "0", "Dentist"}));
    EXPECT_EQ(Model()->GetItemImage(3), Alarm);
}

// The rows refer to the records' texts rather than copying them; until the next refresh they
// show what they showed, whatever happens to the records meanwhile (an edit, a delete, the
// document emptied). Under the address sanitizer a row reading a freed text fails here.
TEST_F(RefreshTest, RowsShowWhatTheyShowedUntilTheNextRefresh) {
    std::vector<std::vector<std::string>> shown;
    for (int n = 0; n < 3; ++n)
        shown.push_back(Row(n));
    CEventList& events = *Doc()->m_pEventList;
    // RemoveAt hands over ownership, so this record lives on until the test ends, while the
    // remaining ones are left to RemoveAll.
    const std::unique_ptr<EventEntry> mum = events.RemoveAt(events.GetHeadPosition());
    // Stands for an edit: same type and date, new text. The row must go on showing "Mum".
    events.AddEvent(mum->m_nType, mum->m_nDateCode, "Mother");
    events.RemoveAll();
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Row(n), shown[static_cast<std::size_t>(n)]);
        // Reads the text a second way, through the model that the list draws from, since the
        // control's GetItemText could be right on its own.
        EXPECT_EQ(Model()->data(Model()->index(n, 4), Qt::DisplayRole).toString().toStdString(), shown[static_cast<std::size_t>(n)][4]);
    }
    // Only now does the view look at the document again, which is empty.
    View()->RefreshList();
    EXPECT_EQ(View()->m_listEvents.GetItemCount(), 0);
}

// A Qt item view that gains focus without a current item makes the first one current but does not
// select it. Plain Down would then go on to the second row, so the first case expects "Mum", not
// "Bins".
TEST_F(RefreshTest, AfterARefreshTheFirstArrowKeySelectsFromNowhere) {
    struct Case {
        const char* name;
        int key;
        const char* selected;
    };
    const Case cases[] = {
        {"Down: the nearest event", Qt::Key_Down, "Mum"},
        {"Up", Qt::Key_Up, "Mum"},
        {"Home", Qt::Key_Home, "Mum"},
        {"End: the last row", Qt::Key_End, "Wedding"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Selects a row first, so that the refresh has a selection to drop in each case.
        ClickRow(1);
        View()->RefreshList();
        // The focus comes back to the list as it does when a dialog closes.
        List()->clearFocus();
        frame->activateWindow();
        List()->setFocus(Qt::ActiveWindowFocusReason);
        QApplication::processEvents();
        // Getting the focus back must not select anything by itself; only the key may.
        ASSERT_EQ(View()->GetSelectedEvent(), nullptr);
        PressKey(List(), c.key);
        ASSERT_NE(View()->GetSelectedEvent(), nullptr);
        EXPECT_EQ(View()->GetSelectedEvent()->m_strMessage, c.selected);
        EXPECT_TRUE(frame->FindCommandAction(ID_OPTIONS_EDIT)->isEnabled());
    }
    // Once a row is selected the keys move from it.
    PressKey(List(), Qt::Key_Up);
    // The last case, End, left Wedding selected in row 2, so Up lands on Bins in row 1.
    EXPECT_EQ(View()->GetSelectedEvent()->m_strMessage, "Bins");
}

// The hint an empty list shows in its rows' area, never as a row.
QLabel* ShownHint(QTreeView* list) {
    // A label may exist while hidden, so finding one is not enough. isVisibleTo asks whether it
    // would show if the list did, and null means that no hint is up.
    for (QLabel* label : list->viewport()->findChildren<QLabel*>()) {
        if (label->isVisibleTo(list))
            return label;
    }
    return nullptr;
}

TEST_F(WindowTest, TheFirstStartSaysHowToBegin) {
    EXPECT_EQ(View()->m_listEvents.GetItemCount(), 0);
    const QLabel* hint = ShownHint(List());
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text(), "No events yet. Insert adds one; File > Open opens an event file.");
    EXPECT_TRUE(List()->viewport()->rect().contains(hint->geometry())) << "inside the list";
    SaveScreenshot(frame, "first_start_hint");

    // An event file without events: the hint tells of the file, Show All on or off.
    CEventList none;
    ASSERT_NE(app.OpenDocumentFile(WriteEvents("none.evt", none)), nullptr);
    // With no events at all, Show All cannot bring any up, so the text must not speak of the
    // warning days in either state.
    for (const int bShowAll : {0, 1}) {
        app.m_bShowAll = bShowAll;
        View()->RefreshList();
        EXPECT_EQ(View()->m_listEvents.GetShownEmptyText(), "No events in this file. Insert adds one.");
    }
}

TEST_F(RefreshTest, AListWithNothingDueSaysHowFarItLooks) {
    struct Case {
        int nWarningDays;
        const char* hint;
    };
    // The nearest event is 5 days ahead, so 2, 1 and 0 days all leave the list empty. One and zero
    // have wordings of their own, and a negative number is named together with the key that
    // changes it.
    const Case cases[] = {
        {2, "No events in the next 2 days. Insert adds one."},
        {1, "No events today or tomorrow. Insert adds one."},
        {0, "No events today. Insert adds one."},
        {-3, "No events: the warning days are -3. Ctrl+D sets them."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nWarningDays);
        app.m_nWarningDays = c.nWarningDays;
        View()->RefreshList();
        View()->m_listEvents.FlushChanges();
        EXPECT_EQ(View()->m_listEvents.GetItemCount(), 0) << "the hint is no row";
        // The model is asked as well as the control, because a hint built as a row would count in
        // either.
        EXPECT_EQ(Model()->rowCount(), 0);
        const QLabel* hint = ShownHint(List());
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(hint->text(), c.hint);
    }
    // Rows take its place.
    app.m_nWarningDays = 30;
    // Within 30 days lie Mum at 5, Bins at 15 and Wedding at 27; Dentist at 55 stays out, which
    // makes 3 rows.
    View()->RefreshList();
    View()->m_listEvents.FlushChanges();
    EXPECT_EQ(View()->m_listEvents.GetItemCount(), 3);
    EXPECT_EQ(ShownHint(List()), nullptr);
    EXPECT_EQ(View()->m_listEvents.GetShownEmptyText(), "");
}

}  // namespace
