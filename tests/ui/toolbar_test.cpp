// The toolbar from the resources: button order and pictures, states from the update pass,
// tooltips and the prompt in the status bar while the mouse rests on a button.
#include <QAction>
#include <QEnterEvent>
#include <QHelpEvent>
#include <QImage>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <gtest/gtest.h>

#include "resources/resource.h"
#include "tests/ui/barsfixture.h"

namespace {
// Tips of the twelve entries, "|" for a separator, and the picture each button shows.
struct ButtonText {
    const char* tip;
    int nImage;
};
constexpr ButtonText kButtons[] = {
    {"New", 0},        {"Open", 1},       {"Save", 2},         {"|", -1},
    {"Add Event", 3},  {"Edit Event", 4}, {"Delete Event", 5}, {"|", -1},
    {"Set Days", 6},   {"Show All", 7},   {"|", -1},           {"About", 8},
};

// Picture n of the toolbar bitmap with its light grey ground see-through.
QImage Picture(int n) {
    QImage strip = QImage(":/yorvel/toolbar.xpm").convertToFormat(QImage::Format_ARGB32);
    QImage picture = strip.copy(n * 16, 0, 16, 15);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) == qRgb(192, 192, 192))
                picture.setPixel(x, y, qRgba(0, 0, 0, 0));
    return picture;
}

TEST_F(BarsTest, ToolbarButtonsInOrderWithTheirPictures) {
    MakeFrame();
    const QList<QAction*> entries = frame->m_wndToolBar.actions();
    ASSERT_EQ(entries.size(), static_cast<qsizetype>(std::size(kButtons)));
    for (std::size_t i = 0; i < std::size(kButtons); ++i) {
        SCOPED_TRACE(kButtons[i].tip);
        if (kButtons[i].nImage < 0) {
            EXPECT_TRUE(entries[i]->isSeparator());
            continue;
        }
        auto* button = qobject_cast<QToolButton*>(frame->m_wndToolBar.widgetForAction(entries[i]));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->toolTip().toStdString(), kButtons[i].tip);
        const QImage shown = button->icon().pixmap(QSize(16, 15)).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(shown, Picture(kButtons[i].nImage));
    }
}

TEST_F(BarsTest, ToolbarStatesFollowTheUpdateHandlers) {
    MakeFrame();
    CToolBar& bar = frame->m_wndToolBar;
    struct Case {
        const char* name;
        bool bSelected;
        int nShowAll;
        unsigned edit, remove, showAll;
    };
    const Case cases[] = {
        {"no row selected, show all off", false, 0, TBBS_DISABLED, TBBS_DISABLED, 0},
        {"a row selected, show all on", true, 1, 0, 0, TBBS_CHECKED},
        {"indeterminate is not pressed", true, 2, 0, 0, TBBS_INDETERMINATE},
        {"another value is released", true, 5, 0, 0, 0},
        {"back to released", false, 0, TBBS_DISABLED, TBBS_DISABLED, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.bSelected = c.bSelected;
        app.nShowAll = c.nShowAll;
        frame->UpdateCommandActions();
        EXPECT_EQ(bar.GetButtonStyle(bar.CommandToIndex(ID_OPTIONS_EDIT)), c.edit);
        EXPECT_EQ(bar.GetButtonStyle(bar.CommandToIndex(ID_OPTIONS_DELETE)), c.remove);
        EXPECT_EQ(bar.GetButtonStyle(bar.CommandToIndex(ID_OPTIONS_ADD)), 0u);
        EXPECT_EQ(bar.GetButtonStyle(bar.CommandToIndex(ID_OPTIONS_SHOWALL)), c.showAll);
        EXPECT_EQ(bar.GetButton(bar.CommandToIndex(ID_OPTIONS_EDIT))->isEnabled(), c.bSelected);
    }
    // A click on an enabled button runs its command; a disabled one runs nothing.
    app.commands.clear();
    QTest::mouseClick(bar.GetButton(bar.CommandToIndex(ID_OPTIONS_EDIT)), Qt::LeftButton);
    QTest::mouseClick(bar.GetButton(bar.CommandToIndex(ID_OPTIONS_ADD)), Qt::LeftButton);
    EXPECT_EQ(app.commands, std::vector<unsigned>{ID_OPTIONS_ADD});
}

TEST_F(BarsTest, ButtonPromptInTheStatusBarWhileTheMouseRests) {
    MakeFrame();
    ShowFrame();
    CToolBar& bar = frame->m_wndToolBar;
    QToolButton* save = bar.GetButton(bar.CommandToIndex(ID_FILE_SAVE));
    const auto enter = [&] {
        QEnterEvent event(QPointF(4, 4), save->mapToGlobal(QPointF(4, 4)), save->mapToGlobal(QPointF(4, 4)));
        QCoreApplication::sendEvent(save, &event);
    };
    const auto leave = [&] {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(save, &event);
    };
    enter();
    EXPECT_EQ(Message(), "Save the active Yorvel32 File");
    leave();
    EXPECT_EQ(Message(), "Ready");

    // Floating, the toolbar is a window of its own; the prompt still reaches the frame.
    bar.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    bar.show();
    enter();
    EXPECT_EQ(Message(), "Save the active Yorvel32 File");
    leave();

    bar.SetBarStyle(bar.GetBarStyle() & ~CBRS_FLYBY);
    enter();
    EXPECT_EQ(Message(), "Ready") << "without CBRS_FLYBY";
}

TEST_F(BarsTest, TooltipsOnlyWithTheirStyle) {
    MakeFrame();
    ShowFrame();
    CToolBar& bar = frame->m_wndToolBar;
    QToolButton* about = bar.GetButton(bar.CommandToIndex(ID_APP_ABOUT));
    const auto hover = [&] {
        QToolTip::hideText();
        QHelpEvent event(QEvent::ToolTip, QPoint(4, 4), about->mapToGlobal(QPoint(4, 4)));
        QCoreApplication::sendEvent(about, &event);
        return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
    };
    // Without the style first: a tip once shown takes a moment to go.
    bar.SetBarStyle(bar.GetBarStyle() & ~CBRS_TOOLTIPS);
    EXPECT_EQ(hover(), "");
    bar.SetBarStyle(bar.GetBarStyle() | CBRS_TOOLTIPS);
    EXPECT_EQ(hover(), "About");
    QToolTip::hideText();
}
}  // namespace
