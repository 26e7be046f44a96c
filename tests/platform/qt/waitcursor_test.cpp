/*
 * Checks through Qt's application-wide override cursor that CWaitCursor objects nest by scope, and
 * that a message box opened under one shows the arrow and gives the wait cursor back afterwards.
 */
#include <QAbstractButton>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include "platform/qt/messagebox.h"
#include "platform/qt/waitcursor.h"
#include "tests/support/modaldriver.h"

namespace {
Qt::CursorShape Override() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::BlankCursor;  // blank: none set
}

TEST(WaitCursor, NestsAndRestores) {
    ASSERT_EQ(Override(), Qt::BlankCursor);
    {
        CWaitCursor outer;
        EXPECT_EQ(Override(), Qt::WaitCursor);
        {
            CWaitCursor inner;
            EXPECT_EQ(Override(), Qt::WaitCursor);
        }
        EXPECT_EQ(Override(), Qt::WaitCursor);
    }
    EXPECT_EQ(Override(), Qt::BlankCursor);
}

TEST(WaitCursor, AMessageInTheMiddleShowsTheArrow) {
    CWaitCursor wait;
    Qt::CursorShape during = Qt::BlankCursor;
    ModalDriver driver;
    // Queued before AfxMessageBox because that call returns only after the box closes; the click
    // on OK closes it, once the cursor has been read.
    driver.Then([&](QWidget* box) {
        during = Override();
        static_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
    });
    AfxMessageBox("Unexpected file format.");
    EXPECT_EQ(during, Qt::ArrowCursor);
    EXPECT_EQ(Override(), Qt::WaitCursor);
}
}  // namespace
