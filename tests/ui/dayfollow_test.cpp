// The window that runs past midnight, or through a suspend or a change of time zone: the date
// line and the rows follow the new today, with the positions of the first layout.
#include <QLabel>
#include <QMetaObject>
#include <QTimer>

#include "platform/qt/listctrlmodel.h"
#include "resources/resource.h"
#include "tests/ui/windowfixture.h"

namespace {

class DayFollowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        CEventList list;  // made on Monday, January 5
        list.AddEvent(Birthday, 19600105, "Today");
        list.AddEvent(Alarm, 20260105, "Alarm today");
        list.AddEvent(Birthday, 19600106, "Tomorrow");
        list.AddEvent(Birthday, 19600205, "In 31 days");
        ASSERT_NE(app.OpenDocumentFile(WriteEvents("family.evt", list)), nullptr);
    }

    QString DateLine() const { return View()->GetDlgItem(IDC_TODAY)->property("text").toString(); }
    QStringList Column(int column) const {
        View()->m_listEvents.FlushChanges();
        QStringList texts;
        for (int row = 0; row < Model()->rowCount(); ++row)
            texts << Model()->index(row, column).data().toString();
        return texts;
    }
    QStringList Rows() const { return Column(4); }
    // A timer of the view's clock watch firing, as the event loop fires it.
    void Fire(const char* timerName) {
        QTimer* timer = View()->findChild<QTimer*>(timerName);
        ASSERT_NE(timer, nullptr) << timerName;
        ASSERT_TRUE(timer->isActive()) << timerName;
        ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout"));
    }
    std::vector<QRect> Layout() const {
        return {View()->GetDlgItem(IDC_TODAY)->geometry(), View()->GetDlgItem(IDC_TODAY_FRAME)->geometry(),
                List()->geometry()};
    }
};

TEST_F(DayFollowTest, ANewDayMovesTheDateLineAndTheRows) {
    ASSERT_EQ(DateLine(), "Monday - January 05, 2026");
    ASSERT_EQ(Rows(), (QStringList{"Today", "Alarm today", "Tomorrow"}));
    const std::vector<QRect> layout = Layout();

    struct Step {
        const char* timer;
        DateCode today;
        const char* dateLine;
        QStringList rows;
    };
    const Step steps[] = {
        // Today's birthday moves to next year, beyond the warning days; the alarm is over; an
        // event 31 days away comes within the 30.
        {"midnight", 20260106, "Tuesday - January 06, 2026", {"Tomorrow", "In 31 days"}},
        // A resume from a suspend of days, caught by the next minute's check.
        {"minute", 20260110, "Saturday - January 10, 2026", {"In 31 days"}},
        // A time zone that puts the clock back a day.
        {"minute", 20260109, "Friday - January 09, 2026", {"In 31 days"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.dateLine);
        SetTodayForTesting(step.today);
        Fire(step.timer);
        EXPECT_EQ(DateLine(), step.dateLine);
        EXPECT_EQ(Rows(), step.rows);
        EXPECT_EQ(Layout(), layout);
        EXPECT_FALSE(Doc()->IsModified());
        EXPECT_EQ(Doc()->m_pEventList->GetCount(), 4u) << "the file's events all stay";
    }

    // Show All lists the moved events at their new dates; the past alarm no longer.
    g_pEventSettings->m_bShowAll = 1;
    View()->RefreshList();
    EXPECT_EQ(Rows(), (QStringList{"In 31 days", "Today", "Tomorrow"}));
    EXPECT_EQ(Column(2), (QStringList{"05, 2026", "05, 2027", "06, 2027"}));
    EXPECT_EQ(Column(3), (QStringList{"66", "67", "67"}));
}

TEST_F(DayFollowTest, TheSameDayRebuildsNothingAndTheTimersStayArmed) {
    ClickRow(1);
    ASSERT_EQ(View()->GetSelectedEvent()->m_strMessage, "Alarm today");
    for (const char* timer : {"minute", "midnight"}) {
        SCOPED_TRACE(timer);
        Fire(timer);
        EXPECT_EQ(View()->GetSelectedEvent() ? View()->GetSelectedEvent()->m_strMessage : "", "Alarm today")
            << "the selection survives a check that finds the same day";
    }
    // Armed again after firing, never further away than the longest day.
    QTimer* midnight = View()->findChild<QTimer*>("midnight");
    ASSERT_NE(midnight, nullptr);
    EXPECT_TRUE(midnight->isActive());
    EXPECT_GT(midnight->remainingTime(), 0);
    EXPECT_LE(midnight->remainingTime(), 25 * 3600 * 1000 + 1000);
}

}  // namespace
