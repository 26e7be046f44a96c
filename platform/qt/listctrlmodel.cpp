/*
 * Presents the rows of a shared item source to Qt's views as a flat, read-only table; only the
 * columns and the image list pointer are kept here. Replacing or clearing the source opens a model
 * reset that stays open as a batch, so several changes in a row reach the views as one. The batch
 * ends in EndBatch, either from the queued call or earlier when something needs the rows settled.
 * Cell requests go through data(), which checks the index before it asks the source.
 */
#include "platform/qt/listctrlmodel.h"

#include <QPixmap>

#include "platform/qt/imagelist.h"
#include "platform/qt/qstringconv.h"

CListCtrlModel::CListCtrlModel(QObject* parent) : QAbstractTableModel(parent) {}

int CListCtrlModel::InsertColumn(int nCol, std::string_view title, int nFormat) {
    const int count = static_cast<int>(m_columns.size());
    if (nCol < 0 || count >= kMaxColumns)
        return -1;
    // An insertion must not be announced inside an open reset, so a pending batch is closed first.
    EndBatch();
    // A position past the end appends: with 2 columns, 9 becomes 2, and that is the index
    // returned.
    nCol = std::min(nCol, count);
    // Column n shows sub-item n of every row; the texts do not move with the columns.
    beginInsertColumns({}, nCol, nCol);
    m_columns.insert(m_columns.begin() + nCol, Column{AfxToQString(title), nFormat});
    endInsertColumns();
    return nCol;
}

std::string CListCtrlModel::GetItemText(int nItem, int nSubItem) const {
    if (!IsValidItem(nItem) || nSubItem < 0 || nSubItem >= kMaxColumns)
        return {};
    return std::string(CellText(nItem, nSubItem));
}

// Uses the source without a check, so callers must have tested the item with IsValidItem first.
std::string_view CListCtrlModel::CellText(int nItem, int nSubItem) const {
    return m_pSource->GetItemText(nItem, nSubItem);
}

int CListCtrlModel::GetItemImage(int nItem) const {
    if (!IsValidItem(nItem))
        return -1;
    return m_pSource->GetItemImage(nItem);
}

LPARAM CListCtrlModel::GetItemData(int nItem) const {
    if (!IsValidItem(nItem))
        return 0;
    return m_pSource->GetItemData(nItem);
}

// The reset begins before the source is let go, as Qt requires. Further calls in the same batch
// only drop the source: one begin, one queued end.
void CListCtrlModel::DeleteAllItems() {
    if (!m_bResetPending) {
        beginResetModel();
        m_bResetPending = true;
        QMetaObject::invokeMethod(this, &CListCtrlModel::EndBatch, Qt::QueuedConnection);
    }
    m_pSource.reset();
}

// The source is swapped inside the reset opened here; setting two sources in a row shows the views
// only the second.
void CListCtrlModel::SetItemSource(std::shared_ptr<const CListItemSource> source) {
    DeleteAllItems();
    m_pSource = std::move(source);
}

// The queued call may come after the batch was ended by hand and then does nothing. The flag is
// cleared first because endResetModel runs the connected slots at once, and they must find the
// batch closed.
void CListCtrlModel::EndBatch() {
    if (!m_bResetPending)
        return;
    m_bResetPending = false;
    endResetModel();
}

// The list is referred to, not owned, so it must be replaced or set to null before it is
// destroyed.
void CListCtrlModel::SetImageList(const CImageList* pImageList) {
    m_pImageList = pImageList;
    m_blankImage = QPixmap();
    if (pImageList && pImageList->GetImageCount() > 0) {
        m_blankImage = QPixmap(pImageList->GetImageSize());
        m_blankImage.fill(Qt::transparent);
    }
    // Only the first column carries images. During a batch no signal is needed, as the views read
    // everything anew after the reset.
    if (GetItemCount() > 0 && !m_bResetPending)
        emit dataChanged(index(0, 0), index(GetItemCount() - 1, 0), {Qt::DecorationRole});
}

QModelIndex CListCtrlModel::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || row < 0 || row >= GetItemCount() || column < 0 ||
        column >= static_cast<int>(m_columns.size()))
        return {};
    return createIndex(row, column);
}

// A valid parent is a cell, and cells have no children; without the 0 a tree view would find the
// whole table again under each row.
int CListCtrlModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : GetItemCount();
}

int CListCtrlModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

namespace {
// Bits outside the justify mask are ignored, and whatever is neither right nor centre counts as
// left.
Qt::Alignment AlignmentOf(int nFormat) {
    switch (nFormat & LVCFMT_JUSTIFYMASK) {
    case LVCFMT_RIGHT:
        return Qt::AlignRight | Qt::AlignVCenter;
    case LVCFMT_CENTER:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}
}  // namespace

QVariant CListCtrlModel::data(const QModelIndex& index, int role) const {
    // A view may still hold indexes from before a batch began; they find nothing.
    if (!index.isValid() || !IsValidItem(index.row()) || index.column() >= columnCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return AfxToQString(CellText(index.row(), index.column()));
    case Qt::DecorationRole:
        // A row whose image the list lacks (an unknown event type) keeps the room of one: the
        // rows all take the first row's height, and its texts stay in line with the others.
        if (index.column() == 0 && m_pImageList && m_pImageList->GetImageCount() > 0) {
            // With 3 images, 0 to 2 are drawn, while -1 and 3 both get the blank one.
            const int image = GetItemImage(index.row());
            if (image >= 0 && image < m_pImageList->GetImageCount())
                return m_pImageList->GetImage(image);
            return m_blankImage;
        }
        // Without images no room is kept, so the text starts at the cell's edge.
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(AlignmentOf(m_columns[static_cast<std::size_t>(index.column())].format));
    default:
        return {};
    }
}

QVariant CListCtrlModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    const Column& column = m_columns[static_cast<std::size_t>(section)];
    if (role == Qt::DisplayRole)
        return column.title;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(AlignmentOf(column.format));
    return {};
}

Qt::ItemFlags CListCtrlModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // No editable flag, so the cells are read-only; the last flag spares a tree view from looking
    // for children.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
