#include "platform/qt/listctrl.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleOptionFocusRect>
#include <QStyleOptionHeader>
#include <QVariant>

#include "platform/qt/cmdtarget.h"
#include "platform/qt/imagelist.h"
#include "platform/qt/qstringconv.h"

namespace {
// The application's style, except for the focus frame of the rows: some styles fill it with a
// light band that reads as a selection on a current row nobody selected (the first row, after
// a refresh, once the list has the focus). A thin dotted frame shows where the arrow keys go.
class RowFocusStyle : public QProxyStyle {
public:
    RowFocusStyle() = default;  // no base given: follows the application's style

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element != PE_FrameFocusRect) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const auto* focus = qstyleoption_cast<const QStyleOptionFocusRect*>(option);
        const bool onHighlight =
            focus && focus->backgroundColor == option->palette.color(QPalette::Highlight);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        QPen pen(option->palette.color(onHighlight ? QPalette::HighlightedText : QPalette::Text));
        pen.setStyle(Qt::DotLine);
        pen.setWidth(0);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }
};

// Measured in the font it shows. Qt's header measures its sections in bold in case one is
// highlighted, which these never are, and loading the bold face for that alone is a cost of
// every start.
class ListHeader : public QHeaderView {
public:
    explicit ListHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
        setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override {
        if (!model())
            return {};
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.section = logicalIndex;
        option.fontMetrics = fontMetrics();
        option.text = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
        return style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this);
    }
};
}  // namespace

CListCtrl::CListCtrl() = default;

CListCtrl::~CListCtrl() {
    // The widget belongs to its window and may outlive this object; it keeps its rows but
    // no longer refers to an image list it does not own.
    if (m_pModel)
        m_pModel->SetImageList(nullptr);
}

bool CListCtrl::SubclassWidget(QWidget* pWidget) {
    auto* view = qobject_cast<QTreeView*>(pWidget);
    if (!view || m_pView)
        return false;
    m_pView = view;
    m_pViewObject = view;
    m_nID = view->property(kCtrlIdProperty).toUInt();
    m_pModel = new CListCtrlModel(view);
    view->setModel(m_pModel);
    view->setHeader(new ListHeader(view));

    view->setUniformRowHeights(true);
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setExpandsOnDoubleClick(false);
    view->setSortingEnabled(false);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setAllColumnsShowFocus(true);
    auto* style = new RowFocusStyle;
    style->setParent(view);
    view->setStyle(style);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QHeaderView* header = view->header();
    header->setStretchLastSection(false);
    header->setSectionsClickable(false);
    header->setSectionsMovable(false);
    header->setSortIndicatorShown(false);
    header->setSectionResizeMode(QHeaderView::Interactive);

    m_normalPalette = view->palette();
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    connect(m_pModel, &QAbstractItemModel::modelReset, this, &CListCtrl::UpdateEmptyText);
    connect(m_pModel, &QAbstractItemModel::rowsInserted, this, &CListCtrl::UpdateEmptyText);
    connect(m_pModel, &QAbstractItemModel::rowsRemoved, this, &CListCtrl::UpdateEmptyText);
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_onSelectionChanged)
            m_onSelectionChanged();
    });
    ShowFocusedSelection(view->hasFocus());
    return true;
}

CCmdTarget* CListCtrl::GetOwner() const {
    if (m_pOwner || !m_pView)
        return m_pOwner;
    for (QWidget* w = m_pView->parentWidget(); w; w = w->parentWidget()) {
        if (auto* target = dynamic_cast<CCmdTarget*>(w))
            return target;
    }
    return nullptr;
}

int CListCtrl::InsertColumn(int nCol, std::string_view heading, int nFormat, int nWidth) {
    if (!m_pModel)
        return -1;
    const int index = m_pModel->InsertColumn(nCol, heading, nFormat);
    if (index >= 0 && nWidth >= 0)
        m_pView->header()->resizeSection(index, nWidth);
    return index;
}

int CListCtrl::GetColumnWidth(int nCol) const {
    if (!m_pView || nCol < 0 || nCol >= m_pModel->columnCount())
        return 0;
    return m_pView->header()->sectionSize(nCol);
}

CImageList* CListCtrl::SetImageList(CImageList* pImageList, int nImageListType) {
    if (!m_pModel || nImageListType != LVSIL_SMALL)
        return nullptr;
    CImageList* old = m_pImageList;
    m_pImageList = pImageList;
    m_pModel->SetImageList(pImageList);
    if (pImageList && pImageList->GetImageCount() > 0)
        m_pView->setIconSize(pImageList->GetImageSize());
    return old;
}

CImageList* CListCtrl::GetImageList(int nImageListType) const {
    return nImageListType == LVSIL_SMALL ? m_pImageList : nullptr;
}

std::string CListCtrl::GetItemText(int nItem, int nSubItem) const {
    return m_pModel ? m_pModel->GetItemText(nItem, nSubItem) : std::string();
}

LPARAM CListCtrl::GetItemData(int nItem) const { return m_pModel ? m_pModel->GetItemData(nItem) : 0; }

int CListCtrl::GetItemCount() const { return m_pModel ? m_pModel->GetItemCount() : 0; }

unsigned CListCtrl::GetItemState(int nItem, unsigned nMask) const {
    if (!m_pView || nItem < 0 || nItem >= GetItemCount())
        return 0;
    const QItemSelectionModel* selection = m_pView->selectionModel();
    unsigned state = 0;
    if (selection->isRowSelected(nItem, {}))
        state |= LVIS_SELECTED;
    if (selection->currentIndex().row() == nItem)
        state |= LVIS_FOCUSED;
    return state & nMask;
}

int CListCtrl::GetFirstSelectedItem() const {
    if (!m_pView)
        return -1;
    const QModelIndexList rows = m_pView->selectionModel()->selectedRows();
    int first = -1;
    for (const QModelIndex& index : rows) {
        if (first < 0 || index.row() < first)
            first = index.row();
    }
    return first;
}

int CListCtrl::GetSelectedCount() const {
    if (!m_pView)
        return 0;
    return static_cast<int>(m_pView->selectionModel()->selectedRows().size());
}

bool CListCtrl::DeleteAllItems() {
    if (!m_pModel)
        return false;
    // Cleared before the rows go, so the owner hears of it and nothing selected survives.
    if (m_pView->selectionModel()->hasSelection())
        m_pView->selectionModel()->clearSelection();
    m_pModel->DeleteAllItems();
    return true;
}

void CListCtrl::SetItemSource(std::shared_ptr<const CListItemSource> source) {
    if (DeleteAllItems())
        m_pModel->SetItemSource(std::move(source));
}

void CListCtrl::SetEmptyText(std::string_view text) {
    if (!m_pView)
        return;
    if (!m_pEmptyLabel) {
        m_pEmptyLabel = new QLabel(m_pView->viewport());
        m_pEmptyLabel->setTextFormat(Qt::PlainText);
        m_pEmptyLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        m_pEmptyLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_pEmptyLabel->setForegroundRole(QPalette::PlaceholderText);
        m_pEmptyLabel->hide();
    }
    m_pEmptyLabel->setText(AfxToQString(text));
    UpdateEmptyText();
}

std::string CListCtrl::GetShownEmptyText() const {
    return m_pEmptyLabel && m_pEmptyLabel->isVisibleTo(m_pView) ? AfxFromQString(m_pEmptyLabel->text()) : std::string();
}

void CListCtrl::UpdateEmptyText() {
    if (!m_pEmptyLabel || !m_pView)
        return;
    const bool empty = GetItemCount() == 0;
    const QRect area = m_pView->viewport()->rect();
    const int margin = m_pEmptyLabel->fontMetrics().height() / 2;
    m_pEmptyLabel->setGeometry(area.left() + margin, area.top() + margin, std::max(0, area.width() - 2 * margin),
                               m_pEmptyLabel->sizeHint().height());
    m_pEmptyLabel->setVisible(empty && !m_pEmptyLabel->text().isEmpty());
}

void CListCtrl::FlushChanges() {
    if (m_pModel)
        m_pModel->EndBatch();
}

void CListCtrl::ShowFocusedSelection(bool bFocused) {
    // Without the focus the selected row looks like any other: highlight in the colours of
    // an ordinary row. The style paints selection from the palette, so this holds in every
    // style and for the whole row.
    QPalette palette = m_normalPalette;
    if (!bFocused) {
        for (auto group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::Highlight, palette.color(group, QPalette::Base));
            palette.setColor(group, QPalette::HighlightedText, palette.color(group, QPalette::Text));
        }
    }
    m_pView->setPalette(palette);
}

void CListCtrl::Notify(int nCode) {
    CCmdTarget* owner = GetOwner();
    if (!owner)
        return;
    NMHDR header{m_nID, nCode};
    LRESULT result = 0;
    owner->OnNotifyMsg(&header, &result);
}

bool CListCtrl::SelectFirstByKey(const QKeyEvent* key) {
    // With no row selected, the first arrow key selects the row it lands on from nowhere: the
    // first row (the last for End). Qt would start from the current row, which it sets to the
    // first on focus-in without selecting it, and so skip the nearest event.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || GetItemCount() == 0 ||
        m_pView->selectionModel()->hasSelection())
        return false;
    int row = 0;
    switch (key->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
    case Qt::Key_Home:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: break;
    case Qt::Key_End: row = GetItemCount() - 1; break;
    default: return false;
    }
    FlushChanges();
    const QModelIndex index = m_pModel->index(row, 0);
    m_pView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_pView->scrollTo(index);
    return true;
}

void CListCtrl::SelectRowAt(const QPoint& pos) {
    const QModelIndex index = m_pView->indexAt(pos);
    QItemSelectionModel* selection = m_pView->selectionModel();
    if (index.isValid())
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        selection->clearSelection();
}

bool CListCtrl::eventFilter(QObject* watched, QEvent* event) {
    if (!qobject_cast<QTreeView*>(m_pViewObject.data()))
        return false;
    if (watched == m_pView) {
        if (event->type() == QEvent::KeyPress && SelectFirstByKey(static_cast<QKeyEvent*>(event)))
            return true;
        if (event->type() == QEvent::FocusIn) {
            ShowFocusedSelection(true);
        } else if (event->type() == QEvent::FocusOut) {
            // A menu opening over the window leaves the list its focus.
            if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
                ShowFocusedSelection(false);
        }
        return false;
    }
    if (watched != m_pView->viewport())
        return false;
    if (event->type() == QEvent::Resize)
        UpdateEmptyText();

    // A batch of changes ends before the rows are painted or clicked.
    if (m_pModel && m_pModel->IsBatchPending() &&
        (event->type() == QEvent::Paint || event->type() == QEvent::MouseButtonPress ||
         event->type() == QEvent::MouseButtonDblClick))
        m_pModel->EndBatch();

    // A single click below the rows clears the selection in the view itself. The
    // double-click the list handles: the row under it (or none) is the selection the owner
    // sees when it is told.
    if (event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        SelectRowAt(mouse->position().toPoint());
        Notify(NM_DBLCLK);
        return true;
    }
    return false;
}
