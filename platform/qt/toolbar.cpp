/*
 * Builds a toolbar from a resource and keeps m_buttons in step with what it shows, separators
 * included, so that an index means the same in each lookup. Create must come before LoadToolBar,
 * since it makes the frame the parent from which the command actions are fetched. The buttons hold
 * no state of their own: painting and GetButtonStyle both read the action through LookOf. Prompts
 * and tooltips pass through the bar's event and eventFilter, which check the bar's style bits at
 * that moment.
 */
#include "platform/qt/toolbar.h"

#include <span>

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QProxyStyle>
#include <QStatusTipEvent>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>
#include <QVariant>

#include "platform/qt/actioncmdui.h"
#include "platform/qt/framewnd.h"
#include "platform/qt/imageload.h"
#include "platform/qt/qstringconv.h"

namespace {
constexpr QRgb kButtonFace = qRgb(192, 192, 192);  // the bitmap's ground

// How a button shows its action's check value: 1 pressed, 2 indeterminate, any other value
// released, though a menu item shows its check mark for every value but 0. An action checked
// without a recorded value is pressed.
enum class CheckLook { released, pressed, indeterminate };

// The checked flag is tested first, so a value of 2 recorded on an unchecked action still counts
// as released.
CheckLook LookOf(const QAction* action) {
    if (!action || !action->isChecked())
        return CheckLook::released;
    const QVariant value = action->property(kCheckStateProperty);
    if (!value.isValid())
        return CheckLook::pressed;
    switch (value.toInt()) {
    case 1: return CheckLook::pressed;
    case 2: return CheckLook::indeterminate;
    default: return CheckLook::released;
    }
}

// A toolbar button that draws the check value as LookOf tells: the indeterminate 2 released
// on a hatched ground, other values but 1 simply released.
class CToolBarButton : public QToolButton {
public:
    CToolBarButton(QAction* action, QWidget* parent) : QToolButton(parent) {
        setDefaultAction(action);
        setAutoRaise(true);
        setFocusPolicy(Qt::NoFocus);
        setToolButtonStyle(Qt::ToolButtonIconOnly);
        // A check value that goes from 1 to 2 leaves the action checked, so the button watches for
        // the property change itself and repaints on it.
        action->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == defaultAction() && event->type() == QEvent::DynamicPropertyChange)
            update();
        return QToolButton::eventFilter(watched, event);
    }

    // The stock painting serves for pressed and for unchecked buttons. What remains is a checked
    // button whose value is not 1, such as 2 or 3: it is drawn here without State_On, which would
    // make it look pressed.
    void paintEvent(QPaintEvent* event) override {
        const CheckLook look = LookOf(defaultAction());
        if (look == CheckLook::pressed || !isChecked()) {
            QToolButton::paintEvent(event);
            return;
        }
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        option.state &= ~QStyle::State_On;
        // Only the indeterminate look drops State_Sunken too, so it stays the same while the mouse
        // button is down. The hatch is filled in before the control is drawn, which puts the icon
        // on top of it.
        if (look == CheckLook::indeterminate) {
            option.state &= ~QStyle::State_Sunken;
            painter.fillRect(rect(), QBrush(palette().color(QPalette::Mid), Qt::Dense4Pattern));
        }
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
    }
};

}  // namespace

// Several bits combine into several areas; no bits give the empty set, which EnableDocking takes
// as a fixed bar.
Qt::ToolBarAreas CToolBar::AreasOf(std::uint32_t dwStyle) {
    Qt::ToolBarAreas areas;
    if (dwStyle & CBRS_ALIGN_TOP)
        areas |= Qt::TopToolBarArea;
    if (dwStyle & CBRS_ALIGN_BOTTOM)
        areas |= Qt::BottomToolBarArea;
    if (dwStyle & CBRS_ALIGN_LEFT)
        areas |= Qt::LeftToolBarArea;
    if (dwStyle & CBRS_ALIGN_RIGHT)
        areas |= Qt::RightToolBarArea;
    return areas;
}

// A bar is added to one area only, so one has to be picked: left and bottom together give bottom,
// and no bits at all give top.
Qt::ToolBarArea CToolBar::FirstAreaOf(std::uint32_t dwStyle) {
    const Qt::ToolBarAreas areas = AreasOf(dwStyle);
    for (const Qt::ToolBarArea area :
         {Qt::TopToolBarArea, Qt::BottomToolBarArea, Qt::LeftToolBarArea, Qt::RightToolBarArea}) {
        if (areas & area)
            return area;
    }
    return Qt::TopToolBarArea;
}

namespace {

// The application's style as it was, with the toolbar extension's pictures (the files and
// sizes the common style uses) read by their named decoder.
class ToolBarPictureStyle : public QProxyStyle {
public:
    // The direction comes from the option, else the widget, else the application, and matters only
    // for the horizontal picture. A right-to-left one of size 16 is read from a name ending in
    // "toolbar-ext-h-rtl-16.png". Sizes that fail to load are left out, and if none loads the base
    // style's icon is used.
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                       const QWidget* widget) const override {
        const bool horizontal = standardIcon == SP_ToolBarHorizontalExtensionButton;
        if (!horizontal && standardIcon != SP_ToolBarVerticalExtensionButton)
            return QProxyStyle::standardIcon(standardIcon, option, widget);
        const bool rtl = horizontal && (option ? option->direction == Qt::RightToLeft
                                               : (widget ? widget->isRightToLeft() : QGuiApplication::isRightToLeft()));
        const QString stem = QStringLiteral(":/qt-project.org/styles/commonstyle/images/toolbar-ext-") +
                             (horizontal ? (rtl ? QStringLiteral("h-rtl-") : QStringLiteral("h-")) : QStringLiteral("v-"));
        static constexpr int kHorizontalSizes[] = {8, 16, 32}, kVerticalSizes[] = {5, 10, 20};
        QIcon icon;
        for (const int size : horizontal ? std::span<const int>(kHorizontalSizes) : std::span<const int>(kVerticalSizes)) {
            const QImage picture = AfxLoadImage(stem + QString::number(size) + QStringLiteral(".png"));
            if (!picture.isNull())
                icon.addPixmap(QPixmap::fromImage(picture));
        }
        return icon.isNull() ? QProxyStyle::standardIcon(standardIcon, option, widget) : icon;
    }
};

}  // namespace

// Does nothing without a QApplication, and a second call finds the style in place, so proxies do
// not pile up. QApplication takes ownership of the new style.
void AfxUseToolBarPicturesWithoutPlugins() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) ||
        dynamic_cast<ToolBarPictureStyle*>(QApplication::style()))
        return;
    // The proxy's base is a new instance of the style in use, which it owns.
    QApplication::setStyle(new ToolBarPictureStyle);
}

// The bar stays fixed until EnableDocking allows some edge.
CToolBar::CToolBar() {
    setMovable(false);
    setFloatable(false);
}

bool CToolBar::Create(CFrameWnd* pParentWnd, std::uint32_t dwStyle, unsigned nID) {
    if (!pParentWnd)
        return false;
    m_nID = nID;
    // The two window bits are not kept in the bar style; visibility is applied by setVisible
    // below.
    SetBarStyle(dwStyle & ~(WS_CHILD | WS_VISIBLE));
    pParentWnd->addToolBar(FirstAreaOf(dwStyle), this);
    setVisible((dwStyle & WS_VISIBLE) != 0);
    return true;
}

// Everything that can fail is checked before the old buttons are cleared, so a call that returns
// false leaves the bar as it was. It also fails before Create, when the parent is not yet a frame.
bool CToolBar::LoadToolBar(unsigned nIDResource) {
    auto* frame = dynamic_cast<CFrameWnd*>(parentWidget());
    const ToolbarResource* resource = AfxFindToolbar(nIDResource);
    const ImageResource* bitmap = AfxFindImage(nIDResource, ImageResource::bitmap);
    if (!frame || !resource || !bitmap)
        return false;
    const int w = resource->buttonWidth, h = resource->buttonHeight;
    const AfxIconStrip pictures = AfxLoadIconStrip(*bitmap, w, kButtonFace);
    if (pictures.icons.empty())
        return false;

    clear();
    m_buttons.clear();
    setIconSize(QSize(w, h));
    // Counts commands only, while m_buttons counts separators too: for the items A, separator, B,
    // the button B has index 2 but picture 1.
    int nImage = 0;
    for (const unsigned nID : resource->items) {
        if (nID == ID_SEPARATOR) {
            addSeparator();
            m_buttons.push_back({nID, nullptr});
            continue;
        }
        QAction* action = frame->CommandAction(nID);
        // With fewer pictures than commands, the later actions keep the icon they had.
        if (nImage < static_cast<int>(pictures.icons.size()))
            action->setIcon(pictures.icons[static_cast<std::size_t>(nImage)]);
        ++nImage;
        auto* button = new CToolBarButton(action, this);
        button->setIconSize(QSize(w, h));
        // Lets the bar's eventFilter see the button's tooltip events.
        button->installEventFilter(this);
        addWidget(button);
        m_buttons.push_back({nID, button});
    }
    return true;
}

// Passing no edges takes docking back: the bar is then neither movable nor floating.
void CToolBar::EnableDocking(std::uint32_t dwDockStyle) {
    const Qt::ToolBarAreas areas = AreasOf(dwDockStyle);
    setAllowedAreas(areas);
    setMovable(areas != Qt::NoToolBarArea);
    setFloatable(areas != Qt::NoToolBarArea);
}

// An index out of range gives the same answer as a separator.
unsigned CToolBar::GetItemID(int nIndex) const {
    return nIndex >= 0 && nIndex < GetCount() ? m_buttons[static_cast<std::size_t>(nIndex)].nID : ID_SEPARATOR;
}

// Gives the first match, as an index that counts separators. The test for a button makes
// ID_SEPARATOR yield -1 rather than the first separator.
int CToolBar::CommandToIndex(unsigned nID) const {
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons[i].nID == nID && m_buttons[i].button)
            return static_cast<int>(i);
    }
    return -1;
}

// Null for an index out of range as well.
QToolButton* CToolBar::GetButton(int nIndex) const {
    return nIndex >= 0 && nIndex < GetCount() ? m_buttons[static_cast<std::size_t>(nIndex)].button : nullptr;
}

// An index out of range gives 0, the same as an enabled, released button. The bits add up: a
// disabled, pressed button gives 0x0400 | 0x0100 = 0x0500.
unsigned CToolBar::GetButtonStyle(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetCount())
        return 0;
    const QToolButton* button = m_buttons[static_cast<std::size_t>(nIndex)].button;
    if (!button)
        return TBBS_SEPARATOR;
    unsigned style = 0;
    if (!button->isEnabled())
        style |= TBBS_DISABLED;
    switch (LookOf(button->defaultAction())) {
    case CheckLook::pressed: style |= TBBS_CHECKED; break;
    case CheckLook::indeterminate: style |= TBBS_INDETERMINATE; break;
    case CheckLook::released: break;
    }
    return style;
}

bool CToolBar::event(QEvent* event) {
    // A button's prompt goes to the frame's message pane directly: a floating toolbar is a
    // window of its own, where Qt stops passing status tips up.
    if (event->type() == QEvent::StatusTip) {
        if (GetBarStyle() & CBRS_FLYBY) {
            if (auto* frame = dynamic_cast<CFrameWnd*>(parentWidget())) {
                const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
                // An empty tip marks the end of a prompt, so the idle message comes back.
                if (tip.isEmpty())
                    frame->SetMessageText(AFX_IDS_IDLEMESSAGE);
                else
                    frame->SetMessageText(AfxFromQString(tip));
            }
        }
        // Taken even without CBRS_FLYBY, so the tip does not travel on to the parent and show
        // there after all.
        return true;
    }
    return QToolBar::event(event);
}

// Returning true swallows the event before the button can show its tip.
bool CToolBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip && !(GetBarStyle() & CBRS_TOOLTIPS))
        return true;
    return QToolBar::eventFilter(watched, event);
}
