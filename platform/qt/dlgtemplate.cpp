#include "platform/qt/dlgtemplate.h"

#include <initializer_list>
#include <limits>
#include <string_view>

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTreeView>

#include "platform/core/asciitext.h"
#include "platform/qt/imageload.h"
#include "platform/qt/qstringconv.h"
#include "platform/qt/wndcontrol.h"

namespace {
// Fonts the templates name and the installed families that stand in for them, nearest first
// (Liberation's are metric-compatible with the Windows fonts).
struct FontStandIn {
    std::string_view faceName;
    std::initializer_list<const char*> families;
    QFont::StyleHint hint;
};
const FontStandIn kFontStandIns[] = {
    {"MS Sans Serif", {"Liberation Sans", "DejaVu Sans"}, QFont::SansSerif},
    {"Times New Roman", {"Liberation Serif", "DejaVu Serif"}, QFont::Serif},
};

// a * b / c rounded to the nearest integer, halves away from zero: the old framework's
// conversion of dialog units.
int MulDiv(int a, int b, int c) {
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

void SetTabStop(QWidget* w, std::uint32_t style) {
    w->setFocusPolicy(style & WS_TABSTOP ? Qt::StrongFocus : Qt::ClickFocus);
}

QWidget* CreateEdit(const DialogItem& item, const QString& text, QWidget* pParent) {
    auto* edit = new QLineEdit(pParent);
    // No length limit: Qt's default of 32,767 characters would cut a longer message.
    edit->setMaxLength(std::numeric_limits<int>::max());
    edit->setText(text);
    edit->setFrame((item.style & WS_BORDER) != 0);
    if (item.style & ES_NUMBER) {
        static const QRegularExpression digits(QStringLiteral("[0-9]*"));
        edit->setValidator(new QRegularExpressionValidator(digits, edit));
    }
    if (item.style & ES_PASSWORD)
        edit->setEchoMode(QLineEdit::Password);
    edit->setReadOnly((item.style & ES_READONLY) != 0);
    SetTabStop(edit, item.style);
    return edit;
}

QWidget* CreateComboBox(const DialogItem& item, QWidget* pParent) {
    auto* combo = new QComboBox(pParent);
    combo->setEditable((item.style & CBS_DROPDOWNLIST) != CBS_DROPDOWNLIST);
    SetTabStop(combo, item.style);
    return combo;
}

QWidget* CreateButton(const DialogItem& item, const QString& text, QWidget* pParent) {
    if ((item.style & 0x0F) == BS_AUTOCHECKBOX) {
        auto* box = new QCheckBox(text, pParent);
        SetTabStop(box, item.style);
        return box;
    }
    auto* button = new QPushButton(text, pParent);
    if ((item.style & 0x0F) == BS_DEFPUSHBUTTON)
        button->setDefault(true);
    SetTabStop(button, item.style);
    return button;
}

QWidget* CreateStatic(const DialogItem& item, const QString& text, QWidget* pParent) {
    const std::uint32_t type = item.style & SS_TYPEMASK;
    QFrame* frame = nullptr;
    if (type == SS_BLACKFRAME) {
        frame = new QFrame(pParent);
        frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    } else {
        auto* label = new QLabel(pParent);
        if (type == SS_ICON) {
            // The pixmap for the screen's scale: a label draws a pixmap as it is given.
            const ImageResource* icon = AfxFindImage(item.imageId, ImageResource::icon);
            if (const AfxIconStrip strip = icon ? AfxLoadIconStrip(*icon, 0) : AfxIconStrip{}; !strip.icons.empty())
                label->setPixmap(strip.icons.front().pixmap(strip.size, label->devicePixelRatioF()));
        } else {
            label->setTextFormat(Qt::PlainText);
            label->setText(text);
            label->setWordWrap(true);
            label->setAlignment((type == SS_CENTER ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
        }
        frame = label;
    }
    if (item.style & SS_SUNKEN)
        frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Statics let clicks through to whatever lies beneath, like the sunken frame around the
    // date fields.
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    frame->setFocusPolicy(Qt::NoFocus);
    return frame;
}

bool IsField(const QWidget* w) { return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w); }

bool IsTextLabel(const QWidget* w) {
    const auto* label = qobject_cast<const QLabel*>(w);
    return label && !label->text().isEmpty() && label->pixmap().isNull();
}

// The label that names a field: the text static just before it in the template, as the
// platform's mnemonics take it; failing that, the nearest text static to its left on the same
// line or above it over its width, as the templates place their labels.
QLabel* LabelOf(const std::vector<QWidget*>& controls, std::size_t nField) {
    if (nField > 0 && IsTextLabel(controls[nField - 1]))
        return static_cast<QLabel*>(controls[nField - 1]);
    const QRect field = controls[nField]->geometry();
    QLabel* best = nullptr;
    int bestGap = std::numeric_limits<int>::max();
    for (QWidget* w : controls) {
        if (!IsTextLabel(w))
            continue;
        const QRect r = w->geometry();
        const bool sameLine = r.top() <= field.bottom() && r.bottom() >= field.top();
        const bool overWidth = r.left() <= field.right() && r.right() >= field.left();
        int gap = std::numeric_limits<int>::max();
        if (sameLine && r.right() < field.left())
            gap = field.left() - r.right();
        else if (overWidth && r.bottom() < field.top())
            gap = field.top() - r.bottom();
        if (gap < bestGap) {
            bestGap = gap;
            best = static_cast<QLabel*>(w);
        }
    }
    return best;
}

QWidget* CreateListView(const DialogItem& item, QWidget* pParent) {
    auto* view = new QTreeView(pParent);
    if (!(item.style & WS_BORDER))
        view->setFrameShape(QFrame::NoFrame);
    SetTabStop(view, item.style);
    return view;
}
}  // namespace

CDlgTemplate::CDlgTemplate(const DialogTemplate& tmpl)
    : m_template(tmpl), m_font(MapFont(tmpl.fontName, tmpl.pointSize)) {
    const QFontMetrics metrics(m_font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    m_baseUnits = QSize((letters + 26) / 52, metrics.height());
}

QFont CDlgTemplate::MapFont(const char* faceName, int pointSize) {
    const std::string_view face = faceName ? faceName : "MS Sans Serif";
    QFont font(QString::fromUtf8(face.data(), static_cast<qsizetype>(face.size())));
    font.setPointSize(pointSize > 0 ? pointSize : 8);
    for (const FontStandIn& standIn : kFontStandIns) {
        if (!AfxEqualNoCase(standIn.faceName, face))
            continue;
        font.setStyleHint(standIn.hint);
        for (const char* family : standIn.families) {
            if (QFontDatabase::hasFamily(QString::fromLatin1(family))) {
                font.setFamily(QString::fromLatin1(family));
                break;
            }
        }
    }
    return font;
}

QRect CDlgTemplate::MapDialogRect(int x, int y, int cx, int cy) const {
    const int left = MulDiv(x, m_baseUnits.width(), 4);
    const int top = MulDiv(y, m_baseUnits.height(), 8);
    const int right = MulDiv(x + cx, m_baseUnits.width(), 4);
    const int bottom = MulDiv(y + cy, m_baseUnits.height(), 8);
    return QRect(left, top, right - left, bottom - top);
}

QSize CDlgTemplate::MapDialogSize(int cx, int cy) const {
    return QSize(MulDiv(cx, m_baseUnits.width(), 4), MulDiv(cy, m_baseUnits.height(), 8));
}

QWidget* CDlgTemplate::CreateControl(const DialogItem& item, QWidget* pParent) const {
    const std::string_view cls = item.className ? item.className : "";
    const QString text = AfxToQString(item.text ? item.text : "");
    QWidget* w = nullptr;
    if (AfxEqualNoCase(cls, kClassEdit))
        w = CreateEdit(item, text, pParent);
    else if (AfxEqualNoCase(cls, kClassComboBox))
        w = CreateComboBox(item, pParent);
    else if (AfxEqualNoCase(cls, kClassButton))
        w = CreateButton(item, text, pParent);
    else if (AfxEqualNoCase(cls, kClassStatic))
        w = CreateStatic(item, text, pParent);
    else if (AfxEqualNoCase(cls, kClassListView))
        w = CreateListView(item, pParent);
    else
        w = new QWidget(pParent);

    QRect rect = MapDialogRect(item.x, item.y, item.cx, item.cy);
    if (qobject_cast<QComboBox*>(w)) {
        // The template's height includes the dropped-down list; the widget is the edit part.
        rect.setHeight(w->sizeHint().height());
    } else if (auto* label = qobject_cast<QLabel*>(w); label && (item.style & SS_TYPEMASK) == SS_ICON) {
        // An icon static takes the icon's own size, whatever the template says.
        if (!label->pixmap().isNull())
            rect.setSize(label->pixmap().deviceIndependentSize().toSize());
    }
    w->setGeometry(rect);
    w->setProperty(kCtrlIdProperty, item.id);
    if (item.style & WS_DISABLED)
        w->setEnabled(false);
    if (!(item.style & WS_VISIBLE))
        w->setVisible(false);
    return w;
}

std::vector<QWidget*> CDlgTemplate::CreateControls(QWidget* pParent) const {
    pParent->setFont(m_font);
    std::vector<QWidget*> controls;
    controls.reserve(m_template.items.size());
    for (const DialogItem& item : m_template.items)
        controls.push_back(CreateControl(item, pParent));
    // Qt stacks later children on top; the template puts its first control on top.
    for (QWidget* w : controls)
        w->lower();
    // A screen reader names each field by its label.
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (!IsField(controls[i]))
            continue;
        if (QLabel* label = LabelOf(controls, i))
            label->setBuddy(controls[i]);
    }
    QWidget* previous = nullptr;
    for (QWidget* w : controls) {
        if (!(w->focusPolicy() & Qt::TabFocus))
            continue;
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
    return controls;
}

void CDlgTemplate::ApplyInitStrings(QWidget* pParent) const {
    for (const DialogInitString& init : m_template.init) {
        if (auto* combo = qobject_cast<QComboBox*>(AfxFindDlgItem(pParent, init.id))) {
            // Qt selects the first entry added to an empty box; adding an entry selects nothing.
            const int selected = combo->currentIndex();
            combo->addItem(AfxToQString(init.text ? init.text : ""));
            combo->setCurrentIndex(selected);
        }
    }
}

QWidget* AfxFindDlgItem(const QWidget* pParent, int nID) {
    if (!pParent)
        return nullptr;
    for (QWidget* w : pParent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QVariant id = w->property(kCtrlIdProperty);
        if (id.isValid() && id.toInt() == nID)
            return w;
    }
    return nullptr;
}
