#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QAbstractTableModel>
#include <QPixmap>
#include <QString>

class CImageList;

using LPARAM = std::intptr_t;

// Column alignment (InsertColumn), item state (GetItemState) and image-list kind (SetImageList).
inline constexpr int LVCFMT_LEFT = 0x0000;
inline constexpr int LVCFMT_RIGHT = 0x0001;
inline constexpr int LVCFMT_CENTER = 0x0002;
inline constexpr int LVCFMT_JUSTIFYMASK = 0x0003;
inline constexpr unsigned LVIS_FOCUSED = 0x0001;
inline constexpr unsigned LVIS_SELECTED = 0x0002;
inline constexpr int LVSIL_NORMAL = 0;
inline constexpr int LVSIL_SMALL = 1;

// The rows of a list that its owner keeps (a virtual list, as LVS_OWNERDATA makes one): each
// cell is asked for when it is painted or read. The owner hands the list a source that does
// not change, and holds whatever its texts lie in, so a row shows what it showed until the
// next source or the next DeleteAllItems; a refresh is then one source, with nothing copied.
class CListItemSource {
public:
    virtual ~CListItemSource() = default;
    virtual int GetItemCount() const = 0;
    virtual std::string_view GetItemText(int nItem, int nSubItem) const = 0;
    virtual int GetItemImage(int nItem) const = 0;
    virtual LPARAM GetItemData(int nItem) const = 0;
};

// The rows of a report list, as a CListItemSource hands them (SetItemSource), under columns
// of a title and an alignment each. The texts are the source's 8-bit bytes; they become
// QStrings only when a row is painted.
//
// A new source is one model reset, ended by EndBatch: when the event loop next runs, when the
// view is about to paint, or when the owner asks. The view thus sees a refresh of any size as
// one change.
class CListCtrlModel : public QAbstractTableModel {
public:
    static constexpr int kMaxColumns = 8;

    explicit CListCtrlModel(QObject* parent = nullptr);

    // The width lives in the view's header.
    int InsertColumn(int nCol, std::string_view title, int nFormat);

    int GetItemCount() const { return m_pSource ? m_pSource->GetItemCount() : 0; }
    // The rows are source's from now on, as one change (a DeleteAllItems first).
    void SetItemSource(std::shared_ptr<const CListItemSource> source);
    std::string GetItemText(int nItem, int nSubItem) const;
    int GetItemImage(int nItem) const;
    LPARAM GetItemData(int nItem) const;
    void DeleteAllItems();

    bool IsBatchPending() const { return m_bResetPending; }
    void EndBatch();

    // Shared, never owned; null for no images.
    void SetImageList(const CImageList* pImageList);

    // Without the base's checks through rowCount and columnCount: the tree view asks for the
    // index of every row each time it lays the rows out (the paint after a refresh).
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Column {
        QString title;
        int format = 0;
    };

    std::string_view CellText(int nItem, int nSubItem) const;  // of a valid item
    bool IsValidItem(int nItem) const { return nItem >= 0 && nItem < GetItemCount(); }

    std::vector<Column> m_columns;
    std::shared_ptr<const CListItemSource> m_pSource;  // none: no rows
    const CImageList* m_pImageList = nullptr;
    QPixmap m_blankImage;  // of the images' size, for a row without one
    bool m_bResetPending = false;
};
