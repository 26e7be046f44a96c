#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QAbstractTableModel>
#include <QString>

class CImageList;

using LPARAM = std::intptr_t;

// Column alignment (InsertColumn), item state (GetItemState), image-list kind (SetImageList)
// and the parts of an item SetItem sets.
inline constexpr int LVCFMT_LEFT = 0x0000;
inline constexpr int LVCFMT_RIGHT = 0x0001;
inline constexpr int LVCFMT_CENTER = 0x0002;
inline constexpr int LVCFMT_JUSTIFYMASK = 0x0003;
inline constexpr unsigned LVIS_FOCUSED = 0x0001;
inline constexpr unsigned LVIS_SELECTED = 0x0002;
inline constexpr int LVSIL_NORMAL = 0;
inline constexpr int LVSIL_SMALL = 1;
inline constexpr unsigned LVIF_TEXT = 0x0001;
inline constexpr unsigned LVIF_IMAGE = 0x0002;
inline constexpr unsigned LVIF_PARAM = 0x0004;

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

// The rows of a report list: per row up to kMaxColumns texts, an image index and a value
// of the owner's (item data). The texts are the model's own copies, as the 8-bit bytes the
// program gave, so a row never shows a record that has since changed or gone; they become
// QStrings only when a row is painted. Or the rows of a CListItemSource (SetItemSource), which
// take no InsertItem or Set... until the next DeleteAllItems.
//
// Speed (the fill of 10^6 rows is measured against building them): every text goes into one
// byte pool, so a row costs no allocation of its own. A replaced text leaves its old bytes in
// the pool until the rows are deleted.
//
// Changes made after DeleteAllItems are one model reset, ended by EndBatch: when the event
// loop next runs, when the view is about to paint, or when the owner asks. The view thus
// sees a refresh of any size as one change. Changes outside such a batch are signalled at
// once, row by row.
class CListCtrlModel : public QAbstractTableModel {
public:
    static constexpr int kMaxColumns = 8;

    explicit CListCtrlModel(QObject* parent = nullptr);

    // The width lives in the view's header.
    int InsertColumn(int nCol, std::string_view title, int nFormat);

    int GetItemCount() const { return m_pSource ? m_pSource->GetItemCount() : static_cast<int>(m_rows.size()); }
    // The rows are source's from now on, as one change (a DeleteAllItems first).
    void SetItemSource(std::shared_ptr<const CListItemSource> source);
    int InsertItem(int nItem, std::string_view text, int nImage, LPARAM lParam) {
        if (m_pSource)
            return -1;
        if (m_bResetPending && nItem == GetItemCount()) {
            // The refresh's case, built in place: a row put together on the stack and
            // copied stalls on reading back what was just written in smaller pieces.
            Row& row = m_rows.emplace_back();
            row.data = lParam;
            row.image = nImage;
            if (!Store(text, row.texts[0])) {
                m_rows.pop_back();
                return -1;
            }
            return nItem;
        }
        return InsertItemAt(nItem, text, nImage, lParam);
    }
    // Inline, with Store: a refresh calls it for every cell.
    bool SetItemText(int nItem, int nSubItem, std::string_view text) {
        if (m_pSource || !IsValidItem(nItem) || nSubItem < 0 || nSubItem >= kMaxColumns)
            return false;
        if (!Store(text, m_rows[static_cast<std::size_t>(nItem)].texts[static_cast<std::size_t>(nSubItem)]))
            return false;
        if (!m_bResetPending)
            RowChanged(nItem);
        return true;
    }
    bool SetItemImage(int nItem, int nImage);
    bool SetItemData(int nItem, LPARAM lParam);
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
    struct TextRef {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };
    struct Row {
        LPARAM data = 0;
        int image = -1;
        std::array<TextRef, kMaxColumns> texts{};
    };
    struct Column {
        QString title;
        int format = 0;
    };

    bool Store(std::string_view text, TextRef& ref) {
        // Offsets are 32-bit to keep rows small; a pool past 4 GiB refuses further texts.
        if (text.size() > std::numeric_limits<std::uint32_t>::max() - m_pool.size())
            return false;
        ref.offset = static_cast<std::uint32_t>(m_pool.size());
        ref.length = static_cast<std::uint32_t>(text.size());
        m_pool.append(text);
        return true;
    }
    std::string_view Text(const TextRef& ref) const;
    std::string_view CellText(int nItem, int nSubItem) const;  // of a valid item
    int InsertItemAt(int nItem, std::string_view text, int nImage, LPARAM lParam);
    bool IsValidItem(int nItem) const { return nItem >= 0 && nItem < GetItemCount(); }
    void RowChanged(int nItem);

    std::vector<Column> m_columns;
    std::vector<Row> m_rows;
    std::shared_ptr<const CListItemSource> m_pSource;  // instead of m_rows
    std::string m_pool;
    const CImageList* m_pImageList = nullptr;
    bool m_bResetPending = false;
};
