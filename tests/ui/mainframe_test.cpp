// The main frame: its fixed size and flags, the centring rule, the caption that never
// changes, and the View toggles that leave the list where it is.
#include <algorithm>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include "platform/core/fwids.h"
#include "resources/resource.h"
#include "tests/support/modaldriver.h"
#include "tests/ui/windowfixture.h"

namespace {

// The expected origins are the screen's own corner plus half of what the 500 x 400 frame leaves
// over. Integer division in C++ drops the fraction toward zero, which differs from rounding down
// once the screen is smaller than the frame.
TEST(MainFrameCentring, HalvesTruncateTowardZero) {
    struct Case {
        const char* name;
        QRect screen;
        QPoint origin;
    };
    // For 1025 wide, (1025 - 500) / 2 is 262. For 499 the difference of -1 halves to 0, so 498 is
    // the first width that gives a negative left edge. For 97, -403 / 2 is -201, where rounding
    // down would give -202.
    const Case cases[] = {
        {"640 x 480", QRect(0, 0, 640, 480), QPoint(70, 40)},
        {"odd sizes round down", QRect(0, 0, 1025, 769), QPoint(262, 184)},
        {"499 wide", QRect(0, 0, 499, 399), QPoint(0, 0)},
        {"498 wide: the left edge off the screen", QRect(0, 0, 498, 398), QPoint(-1, -1)},
        {"much narrower: toward zero, not down", QRect(0, 0, 97, 395), QPoint(-201, -2)},
        {"a second screen to the right", QRect(1920, 0, 1280, 1024), QPoint(1920 + 390, 312)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CMainFrame::CenteredOrigin(c.screen), c.origin);
    }
}

TEST_F(WindowTest, FixedSizeCentredWithoutMaximise) {
    EXPECT_EQ(frame->size(), QSize(500, 400));
    // Equal minimum and maximum sizes are what stop Qt from letting the user resize the window.
    EXPECT_EQ(frame->minimumSize(), QSize(500, 400)) << "not resizable";
    EXPECT_EQ(frame->maximumSize(), QSize(500, 400));
    const Qt::WindowFlags flags = frame->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    // The rule is applied to the whole primary screen, not to the area that panels or a taskbar
    // leave free.
    EXPECT_EQ(frame->pos(), CMainFrame::CenteredOrigin(QGuiApplication::primaryScreen()->geometry()));
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(app.m_pMainWnd, frame.data());
}

// Qt's own title bar on Wayland has a maximise button whatever the window asks for; what it
// does (a state asked of the window) is undone, and the frame keeps its size.
TEST_F(WindowTest, AMaximiseFromOutsideIsUndone) {
    const QRect before = frame->geometry();
    // The state is set on the QWindow beneath the widget, so the frame learns of it from outside
    // instead of through its own maximise call.
    frame->windowHandle()->setWindowStates(Qt::WindowMaximized);
    // The state goes to the window system and comes back as a notice before it is undone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame->isMaximized(); }, 1000));
    // The order of the two waits matters: without the first, this one could pass at once, before
    // the maximise had arrived.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !frame->isMaximized(); }, 1000));
    EXPECT_EQ(frame->windowHandle()->windowStates(), Qt::WindowNoState);
    EXPECT_EQ(frame->size(), before.size());
}

TEST_F(WindowTest, TheCaptionStaysAfterNewOpenAndSaveAs) {
    CEventList list;
    list.AddEvent(Birthday, 19600110, "Mum");
    const std::string path = WriteEvents("family.evt", list);
    EXPECT_EQ(frame->windowTitle(), "Yorvel32");

    ASSERT_NE(app.OpenDocumentFile(path), nullptr);
    // The document's title does follow the file, so the unchanged caption below is not just a sign
    // that nothing was opened.
    EXPECT_EQ(Doc()->GetTitle(), "family.evt");
    EXPECT_EQ(frame->windowTitle(), "Yorvel32") << "after Open";

    ModalDriver driver;
    // The answer is queued before the command runs, because the modal dialog holds up the command
    // until it is closed.
    driver.ChooseFile(QString::fromStdString(dir.file("copy.evt")));
    frame->ExecuteCommand(ID_FILE_SAVE_AS);
    EXPECT_TRUE(driver.finished());
    EXPECT_EQ(Doc()->GetPathName(), dir.file("copy.evt"));
    EXPECT_EQ(frame->windowTitle(), "Yorvel32") << "after Save As";

    Doc()->SetModifiedFlag();
    EXPECT_EQ(frame->windowTitle(), "Yorvel32") << "modified";
    // Cleared first, so that File New has no unsaved change to ask about; no answer is queued for
    // such a question.
    Doc()->SetModifiedFlag(false);
    frame->ExecuteCommand(ID_FILE_NEW);
    EXPECT_EQ(Doc()->GetTitle(), "Untitled");
    EXPECT_EQ(frame->windowTitle(), "Yorvel32") << "after New";
}

TEST_F(WindowTest, ViewTogglesKeepTheListWhereItIs) {
    struct Toggle {
        const char* name;
        unsigned id;
        CControlBar* bar;
    };
    const Toggle toggles[] = {
        {"toolbar", ID_VIEW_TOOLBAR, &frame->m_wndToolBar},
        {"status bar", ID_VIEW_STATUS_BAR, &frame->m_wndStatusBar},
    };
    // Both baselines are taken once, with the two bars showing, so each pass of the loop must
    // bring its bar back before the next one starts.
    const QRect listRect = List()->geometry();
    const QSize viewSize = View()->size();
    for (const Toggle& t : toggles) {
        SCOPED_TRACE(t.name);
        QAction* action = frame->FindCommandAction(t.id);
        ASSERT_NE(action, nullptr);
        // The check mark is only brought up to date by an update pass, so one runs before each
        // look at it.
        frame->UpdateCommandActions();
        EXPECT_TRUE(action->isChecked());

        ASSERT_TRUE(frame->ExecuteCommand(t.id));
        // Lets the pending layout and show or hide events run, so the sizes read below are
        // settled.
        QApplication::processEvents();
        frame->UpdateCommandActions();
        EXPECT_FALSE(t.bar->GetBarWidget()->isVisible());
        EXPECT_FALSE(action->isChecked());
        EXPECT_NE(View()->size(), viewSize) << "the view took the bar's room";
        // The geometry is relative to the list's parent widget, so this holds even when the view
        // itself moves or grows in the frame.
        EXPECT_EQ(List()->geometry(), listRect);
        EXPECT_EQ(frame->size(), QSize(500, 400));

        ASSERT_TRUE(frame->ExecuteCommand(t.id));
        QApplication::processEvents();
        frame->UpdateCommandActions();
        EXPECT_TRUE(t.bar->GetBarWidget()->isVisible());
        EXPECT_TRUE(action->isChecked());
        EXPECT_EQ(View()->size(), viewSize);
        EXPECT_EQ(List()->geometry(), listRect);
    }
}

TEST_F(WindowTest, AboutBoxChangesNothing) {
    CEventList list;
    list.AddEvent(Birthday, 19600110, "Mum");
    ASSERT_NE(app.OpenDocumentFile(WriteEvents("family.evt", list)), nullptr);
    ModalDriver driver;
    // Return closes the box through its default button; the step is queued beforehand, as the
    // command waits for the dialog.
    driver.Then([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Return); });
    frame->ExecuteCommand(ID_APP_ABOUT);
    ASSERT_EQ(driver.seen().size(), 1u);
    EXPECT_EQ(driver.seen()[0].title, "About Yorvel");
    EXPECT_FALSE(Doc()->IsModified());
    // 10 January is five days after the fixture's fixed today, 5 January 2026, so the birthday is
    // listed as one row, and the box must leave it there.
    EXPECT_EQ(View()->m_listEvents.GetItemCount(), 1);
    EXPECT_EQ(frame->windowTitle(), "Yorvel32");
}

TEST_F(WindowTest, TheStatusBarPanesStandWholeInsideTheWindow) {
    std::vector<QRect> panes;
    // Label positions are relative to their parents, so they are mapped to the frame to be
    // comparable with its rectangle.
    for (const QLabel* label : frame->m_wndStatusBar.findChildren<QLabel*>())
        panes.emplace_back(label->mapTo(frame.data(), QPoint(0, 0)), label->size());
    // findChildren promises no left-to-right order; sorting makes front() the leftmost pane and
    // back() the rightmost.
    std::sort(panes.begin(), panes.end(), [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
    ASSERT_EQ(panes.size(), 4u);
    // QRect::right() is the last pixel inside the rectangle, hence the 1 taken off the width
    // below: in a frame 500 wide, a pane ending at 497 leaves 499 - 497 = 2 pixels.
    const int leftInset = panes.front().left();
    for (const QRect& pane : panes)
        EXPECT_TRUE(frame->rect().contains(pane)) << pane.left() << " " << pane.right();
    // The last pane (SCRL) keeps as much room to the window's right edge as the message pane
    // keeps to its left one, so its sunken border shows on every side.
    EXPECT_GE(frame->width() - 1 - panes.back().right(), leftInset);
}
}  // namespace
