/*
 * Runs AfxMessageBox with a scripted user and checks what the box looked like, what it returned
 * and where it opened. The call blocks until the box is gone, so each case first sets up a
 * ModalDriver, which presses Escape, clicks a button or runs a callback on the open box. What the
 * driver saw is read after the call returns. The fixture supplies the string loader and an
 * initialised application, from which the caption is expected to come. The tests are mostly tables
 * of type flags, one box per row.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>

#include <gtest/gtest.h>

#include "platform/core/afxstring.h"
#include "platform/qt/centeroverwindow.h"
#include "platform/qt/framewnd.h"
#include "platform/qt/messagebox.h"
#include "platform/qt/winapp.h"
#include "tests/support/modaldriver.h"
#include "tests/support/testenv.h"

namespace {
// Has text for the id 0xE000 alone; any other id yields null, as if the string did not exist. The
// title "Yorvel" expected below comes from here.
const char* Titles(unsigned id) { return id == 0xE000 ? "Yorvel" : nullptr; }

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        AfxSetStringLoader(&Titles);
        app.InitNames();
    }
    // The loader is process-wide, not part of the application object, so it would otherwise stay
    // installed for the tests that follow.
    void TearDown() override { AfxSetStringLoader(nullptr); }

    // Declared before app, so the temporary home exists when the application is constructed and is
    // removed only after it is destroyed.
    ScopedUserHome home;
    CWinApp app;
};

using SB = QMessageBox;

TEST_F(MessageBoxTest, ButtonSetsDefaultsAndAnswers) {
    struct Case {
        const char* name;
        unsigned type;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
        QMessageBox::StandardButton escapeButton;
    };
    // The default button follows MB_DEFBUTTON2 while the escape button does not: for OK and Cancel
    // the default moves from Ok to Cancel, and Esc stays on Cancel. A lone OK is its own escape
    // button.
    const Case cases[] = {
        {"OK", MB_OK, SB::Ok, SB::Ok, SB::Ok},
        {"OK, Cancel", MB_OKCANCEL, SB::Ok | SB::Cancel, SB::Ok, SB::Cancel},
        {"Yes, No, Cancel", MB_YESNOCANCEL | MB_ICONEXCLAMATION, SB::Yes | SB::No | SB::Cancel, SB::Yes, SB::Cancel},
        {"second button default", MB_OKCANCEL | MB_DEFBUTTON2, SB::Ok | SB::Cancel, SB::Cancel, SB::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModalDriver driver;
        // Escape is enough to end each of these boxes, since every row has an escape button.
        // Yes/No has none and is covered further down.
        driver.PressEscape();
        AfxMessageBox("text", c.type);
        ASSERT_EQ(driver.seen().size(), 1u);
        const ModalDriver::Seen& seen = driver.seen().front();
        EXPECT_EQ(seen.title, "Yorvel");
        EXPECT_EQ(seen.text, "text");
        // The same icon is expected with and without MB_ICONEXCLAMATION in the type.
        EXPECT_EQ(seen.icon, QMessageBox::Warning);
        EXPECT_EQ(seen.buttons, c.buttons);
        EXPECT_EQ(seen.defaultButton, c.defaultButton);
        EXPECT_EQ(seen.escapeButton, c.escapeButton);
    }
}

TEST_F(MessageBoxTest, ReturnsTheAnswer) {
    struct Case {
        unsigned type;
        QMessageBox::StandardButton click;  // NoButton: press Esc
        int expected;
    };
    // MB_YESNO has no NoButton row: Esc leaves that box open, so the call would not return.
    const Case cases[] = {
        {MB_OK, SB::Ok, IDOK},
        {MB_OK, SB::NoButton, IDOK},
        {MB_OKCANCEL, SB::Ok, IDOK},
        {MB_OKCANCEL, SB::Cancel, IDCANCEL},
        {MB_OKCANCEL, SB::NoButton, IDCANCEL},
        {MB_YESNOCANCEL, SB::Yes, IDYES},
        {MB_YESNOCANCEL, SB::No, IDNO},
        {MB_YESNOCANCEL, SB::Cancel, IDCANCEL},
        {MB_YESNOCANCEL, SB::NoButton, IDCANCEL},
        {MB_YESNO, SB::Yes, IDYES},
        {MB_YESNO, SB::No, IDNO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " button " << c.click);
        ModalDriver driver;
        if (c.click == SB::NoButton)
            driver.PressEscape();
        else
            driver.Answer(c.click);
        EXPECT_EQ(AfxMessageBox("question", c.type), c.expected);
    }
}

// Esc and the close box give up on a question; a box without Cancel (Yes/No) must be
// answered instead, and stays open until a button is clicked.
TEST_F(MessageBoxTest, EscAndTheCloseBoxPerButtonSet) {
    struct Case {
        const char* name;
        unsigned type;
        int dismissed;  // the answer Esc or the close box gives; 0: the box stays open
    };
    // What counts is whether the box has a Cancel or a single OK, not which button is the default:
    // Yes/No with No as default still ignores Esc.
    const Case cases[] = {
        {"OK", MB_OK, IDOK},
        {"OK, Cancel", MB_OKCANCEL, IDCANCEL},
        {"OK, Cancel with Cancel default", MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {"Yes, No, Cancel", MB_YESNOCANCEL, IDCANCEL},
        {"Yes, No, Cancel with No default", MB_YESNOCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {"Yes, No", MB_YESNO, 0},
        {"Yes, No with No default", MB_YESNO | MB_DEFBUTTON2, 0},
    };
    struct Way {
        const char* name;
        void (*dismiss)(QWidget* box);
    };
    const Way ways[] = {
        {"Esc", [](QWidget* box) {
             // sendEvent delivers the key before it returns, so the visibility read right after
             // the dismissal already shows its effect.
             QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(box, &press);
         }},
        {"close box", [](QWidget* box) { box->close(); }},
    };
    for (const Case& c : cases) {
        for (const Way& way : ways) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << way.name);
            bool stayedOpen = false;
            ModalDriver driver;
            driver.Then([&](QWidget* w) {
                way.dismiss(w);
                stayedOpen = w->isVisible();
                // Without this click the modal call would go on waiting. Only the Yes/No rows are
                // meant to get here, and they do have a No button, hence IDNO below.
                if (stayedOpen)  // answered after all, so the test goes on
                    static_cast<QMessageBox*>(w)->button(QMessageBox::No)->click();
            });
            const int answer = AfxMessageBox("question", c.type);
            if (c.dismissed == 0) {
                EXPECT_TRUE(stayedOpen);
                EXPECT_EQ(answer, IDNO) << "only the click answers";
            } else {
                EXPECT_FALSE(stayedOpen);
                EXPECT_EQ(answer, c.dismissed);
            }
        }
    }
}

TEST_F(MessageBoxTest, CaptionFallsBackToTheExecutableName) {
    // Takes away the fixture's loader before the new application sets up its names, so no caption
    // text can be found and the executable's name is left.
    AfxSetStringLoader(nullptr);
    CWinApp unnamed;  // the newest application object is the one in use
    unnamed.InitNames();
    ModalDriver driver;
    driver.Answer(SB::Ok);
    AfxMessageBox("x");
    ASSERT_EQ(driver.seen().size(), 1u);
    EXPECT_EQ(driver.seen()[0].title, "platform_qt_tests");
}
// Frame over frame, like the dialogs: over the main window, or the screen when there is none.
TEST_F(MessageBoxTest, OpensCentredOverTheMainWindow) {
    CFrameWnd frame;
    frame.setGeometry(130, 90, 500, 400);
    frame.show();
    for (const bool withMainWindow : {true, false}) {
        SCOPED_TRACE(withMainWindow);
        app.m_pMainWnd = withMainWindow ? &frame : nullptr;
        // In the second pass the frame is hidden as well, so the box has no visible window to be
        // placed over.
        frame.setVisible(withMainWindow);
        const QRect over = withMainWindow ? frame.frameGeometry() : QGuiApplication::primaryScreen()->geometry();
        QRect box;
        ModalDriver driver;
        driver.Then([&](QWidget* w) {
            // Measured while the box is still on screen; after AfxMessageBox returns there is no
            // box left to ask.
            box = w->frameGeometry();
            w->close();
        });
        AfxMessageBox("A message long enough to make the box wider than its buttons", MB_OK);
        ASSERT_TRUE(driver.finished());
        // The expected place is worked out from the box's real size, so the test does not depend
        // on fonts or style.
        EXPECT_EQ(box.topLeft(), CenteredPosition(box, over));
    }
    // The application belongs to the fixture and outlives this local frame, so it must not keep a
    // pointer to it.
    app.m_pMainWnd = nullptr;
}
}  // namespace
