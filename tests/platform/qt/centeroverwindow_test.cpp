/*
 * Tests centering as arithmetic and on real widgets. CenteredPosition is checked against one table
 * of rectangles, and the same table then drives CenterOverWindow with shown windows. The last test
 * covers the case without an owner window, where the primary screen takes its place.
 */
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/qt/centeroverwindow.h"

namespace {
// The expected point is the window's new top left. Only the window's size matters: the last case
// starts at (5, 5), yet the result is the same as from the origin.
struct CenterCase {
    const char* name;
    QRect window;
    QRect over;
    QPoint expected;
};
// Odd differences are truncated toward zero: the odd pixel goes right (and down) both for a
// smaller window (one pixel more free on the right) and for a larger one (one more overhang).
const CenterCase kCenterCases[] = {
    {"smaller, odd differences", QRect(0, 0, 101, 51), QRect(10, 20, 200, 100), QPoint(59, 44)},
    {"smaller, even differences", QRect(0, 0, 100, 50), QRect(10, 20, 200, 100), QPoint(60, 45)},
    {"larger, odd differences", QRect(0, 0, 301, 151), QRect(10, 20, 200, 100), QPoint(-40, -5)},
    {"larger by one", QRect(0, 0, 201, 101), QRect(10, 20, 200, 100), QPoint(10, 20)},
    {"over a window partly off the screen", QRect(5, 5, 100, 51), QRect(-300, -100, 400, 300), QPoint(-150, 24)},
};

// Worked example, first case: (200 - 101) / 2 = 49, so x is 10 + 49 = 59. For width 301, -101 / 2
// gives -50 and x is -40.
TEST(CenterOverWindow, CenteredPositionTruncates) {
    for (const CenterCase& c : kCenterCases) {
        SCOPED_TRACE(c.name);
        const QPoint pos = CenteredPosition(c.window, c.over);
        EXPECT_EQ(pos, c.expected);
        const int leftGap = pos.x() - c.over.left();
        // The right edge is left plus width, since QRect::right() is one pixel less.
        const int rightGap = c.over.left() + c.over.width() - (pos.x() + c.window.width());
        // Free space (or, when negative, overhang): the right side gets the odd pixel.
        const int diff = c.over.width() - c.window.width();
        // In C++ the remainder takes the sign of diff, so testing it against 0 works for negative
        // values too. With diff 99 the gaps are 49 and 50; with -101 they are -50 and -51.
        const int odd = diff % 2 == 0 ? 0 : (diff > 0 ? 1 : -1);
        EXPECT_EQ(rightGap - leftGap, odd) << leftGap << " " << rightGap;
    }
}

TEST(CenterOverWindow, MovesTheWindowKeepingItsSize) {
    for (const CenterCase& c : kCenterCases) {
        SCOPED_TRACE(c.name);
        QWidget over;
        over.setGeometry(c.over);
        over.show();
        QWidget window;
        window.resize(c.window.size());
        window.show();
        // Measured after show(), when the frame may include decorations that the size passed to
        // resize() leaves out.
        const QSize before = window.frameGeometry().size();
        CenterOverWindow(&window, &over);
        EXPECT_EQ(window.frameGeometry().size(), before);
        EXPECT_EQ(window.frameGeometry().topLeft(), CenteredPosition(window.frameGeometry(), over.frameGeometry()));
        // Compares offsets between the two windows rather than screen positions, so the result
        // doesn't depend on where the owner window really ended up.
        EXPECT_EQ(window.frameGeometry().topLeft() - over.frameGeometry().topLeft(), c.expected - c.over.topLeft());
    }
}

TEST(CenterOverWindow, WithoutAWindowTheScreen) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    QWidget window;
    window.resize(101, 51);
    CenterOverWindow(&window, nullptr);
    // The reference is the full screen geometry, not the part left over by panels or taskbars.
    EXPECT_EQ(window.frameGeometry().topLeft(), CenteredPosition(window.frameGeometry(), screen->geometry()));
}
}  // namespace
