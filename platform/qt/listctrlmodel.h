#pragma once

#include <array>
#include <cstdint>
#include <cstring>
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

// A text a row refers to instead of copying: it lies in static storage or in memory that a
// hold given to HoldTexts keeps alive, and its bytes are never written while the hold lives.
struct CSharedText {
    std::string_view text;
};

// The rows of a report list: per row up to kMaxColumns texts, an image index and a value
// of the owner's (item data). The texts are the 8-bit bytes the program gave; they become
// QStrings only when a row is painted. A row never shows a record that has since changed or
// gone: a plain text is the model's own copy, and a shared one cannot change while the rows
// hold it, so until the next refresh a row shows what it showed.
//
// Speed (the fill of 10^6 rows is measured against building them): a shared text costs a
// pointer, and a copied one goes into blocks of bytes that never move, so a row costs no
// allocation of its own. A replaced text leaves its old bytes there until the rows are
// deleted.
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

    int GetItemCount() const { return static_cast<int>(m_rows.size()); }
    int InsertItem(int nItem, std::string_view text, int nImage, LPARAM lParam) {
        if (m_bResetPending && nItem == GetItemCount()) {
            // The refresh's case, built in place: a row put together on the stack and
            // copied stalls on reading back what was just written in smaller pieces.
            Row& row = m_rows.emplace_back();
            row.data = lParam;
            row.image = nImage;
            if (!Store(text, row, 0)) {
                m_rows.pop_back();
                return -1;
            }
            return nItem;
        }
        return InsertItemAt(nItem, text, nImage, lParam);
    }
    // A shared text goes in as it is; the rest as InsertItem.
    int InsertItem(int nItem, CSharedText text, int nImage, LPARAM lParam) {
        const int item = InsertItem(nItem, std::string_view(), nImage, lParam);
        if (item >= 0 && !SetItemText(item, 0, text))
            return -1;
        return item;
    }
    // Inline, with Store: a refresh calls it for every cell.
    bool SetItemText(int nItem, int nSubItem, std::string_view text) {
        if (!IsValidItem(nItem) || nSubItem < 0 || nSubItem >= kMaxColumns)
            return false;
        if (!Store(text, m_rows[static_cast<std::size_t>(nItem)], nSubItem))
            return false;
        if (!m_bResetPending)
            RowChanged(nItem);
        return true;
    }
    bool SetItemText(int nItem, int nSubItem, CSharedText text) {
        if (!IsValidItem(nItem) || nSubItem < 0 || nSubItem >= kMaxColumns)
            return false;
        if (!Refer(text.text, m_rows[static_cast<std::size_t>(nItem)], nSubItem))
            return false;
        if (!m_bResetPending)
            RowChanged(nItem);
        return true;
    }
    // Kept until DeleteAllItems, so the shared texts of the rows stay where they are.
    void HoldTexts(std::shared_ptr<const void> hold) {
        if (hold)
            m_holds.push_back(std::move(hold));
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
    struct Row {
        LPARAM data = 0;
        int image = -1;
        std::array<std::uint32_t, kMaxColumns> lengths{};
        std::array<const char*, kMaxColumns> texts{};
    };
    // Bytes in blocks that never move, so a row refers to its copies as to a shared text.
    // Emptied blocks are used again by the next refresh.
    class Pool {
    public:
        char* Allocate(std::size_t size) {
            if (size > kBlockSize / 4)
                return m_large.emplace_back(std::make_unique_for_overwrite<char[]>(size)).get();
            if (size > m_left) {
                if (m_next == m_blocks.size())
                    m_blocks.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
                m_free = m_blocks[m_next++].get();
                m_left = kBlockSize;
            }
            char* bytes = m_free;
            m_free += size;
            m_left -= size;
            return bytes;
        }
        void Clear() {
            m_large.clear();
            m_next = 0;
            m_free = nullptr;
            m_left = 0;
        }

    private:
        static constexpr std::size_t kBlockSize = 64 * 1024;
        std::vector<std::unique_ptr<char[]>> m_blocks;
        std::vector<std::unique_ptr<char[]>> m_large;
        std::size_t m_next = 0;  // the block after the one being filled
        char* m_free = nullptr;
        std::size_t m_left = 0;
    };
    struct Column {
        QString title;
        int format = 0;
    };

    bool Refer(std::string_view text, Row& row, int nSubItem) {
        // Lengths are 32-bit to keep rows small; a text of 4 GiB or more is refused.
        if (text.size() > std::numeric_limits<std::uint32_t>::max())
            return false;
        row.texts[static_cast<std::size_t>(nSubItem)] = text.data();
        row.lengths[static_cast<std::size_t>(nSubItem)] = static_cast<std::uint32_t>(text.size());
        return true;
    }
    bool Store(std::string_view text, Row& row, int nSubItem) {
        if (text.size() > std::numeric_limits<std::uint32_t>::max())
            return false;
        char* copy = text.empty() ? nullptr : m_pool.Allocate(text.size());
        if (copy)
            std::memcpy(copy, text.data(), text.size());
        return Refer(std::string_view(copy, text.size()), row, nSubItem);
    }
    static std::string_view Text(const Row& row, int nSubItem) {
        return {row.texts[static_cast<std::size_t>(nSubItem)], row.lengths[static_cast<std::size_t>(nSubItem)]};
    }
    int InsertItemAt(int nItem, std::string_view text, int nImage, LPARAM lParam);
    bool IsValidItem(int nItem) const { return nItem >= 0 && nItem < GetItemCount(); }
    void RowChanged(int nItem);

    std::vector<Column> m_columns;
    std::vector<Row> m_rows;
    Pool m_pool;
    std::vector<std::shared_ptr<const void>> m_holds;
    const CImageList* m_pImageList = nullptr;
    bool m_bResetPending = false;
};
