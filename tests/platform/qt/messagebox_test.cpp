#include <QApplication>
#include <QMessageBox>

#include <gtest/gtest.h>

#include "platform/qt/afxstring.h"
#include "platform/qt/messagebox.h"
#include "platform/qt/winapp.h"
#include "tests/support/modaldriver.h"
#include "tests/support/testenv.h"

namespace {
const char* Titles(unsigned id) { return id == 0xE000 ? "Yorvel" : nullptr; }

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        AfxSetStringLoader(&Titles);
        app.InitNames();
    }
    void TearDown() override { AfxSetStringLoader(nullptr); }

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
    const Case cases[] = {
        {"OK", MB_OK, SB::Ok, SB::Ok, SB::Ok},
        {"OK, Cancel", MB_OKCANCEL, SB::Ok | SB::Cancel, SB::Ok, SB::Cancel},
        {"Yes, No, Cancel", MB_YESNOCANCEL | MB_ICONEXCLAMATION, SB::Yes | SB::No | SB::Cancel, SB::Yes, SB::Cancel},
        {"second button default", MB_OKCANCEL | MB_DEFBUTTON2, SB::Ok | SB::Cancel, SB::Cancel, SB::Cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModalDriver driver;
        driver.PressEscape();
        AfxMessageBox("text", c.type);
        ASSERT_EQ(driver.seen().size(), 1u);
        const ModalDriver::Seen& seen = driver.seen().front();
        EXPECT_EQ(seen.title, "Yorvel");
        EXPECT_EQ(seen.text, "text");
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

TEST_F(MessageBoxTest, CaptionFallsBackToTheExecutableName) {
    AfxSetStringLoader(nullptr);
    CWinApp unnamed;  // the newest application object is the one in use
    unnamed.InitNames();
    ModalDriver driver;
    driver.Answer(SB::Ok);
    AfxMessageBox("x");
    ASSERT_EQ(driver.seen().size(), 1u);
    EXPECT_EQ(driver.seen()[0].title, "platform_qt_tests");
}
}  // namespace
