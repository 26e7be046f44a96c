#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QTreeView>

#include "platform/qt/listctrlmodel.h"
#include "platform/qt/wndcontrol.h"

class CCmdTarget;
class CImageList;
class QKeyEvent;
class QLabel;

// A report list: rows of texts in columns, a small image in front of each row, one value of
// the owner's per row, single selection. It takes over a QTreeView the template made and
// shows its own CListCtrlModel there. No sorting, no label editing; the columns keep the
// widths they were given, so the list scrolls sideways when they are wider than the view.
// The selected row is highlighted only while the list has the focus.
//
// Notifications go to the owner's command tables (OnNotifyMsg): NM_DBLCLK for a double-click
// anywhere in the rows' area. The owner is the one set, or else the nearest enclosing widget
// that is a CCmdTarget.
class CListCtrl : public QObject, public CWndControl {
public:
    CListCtrl();
    ~CListCtrl() override;

    bool SubclassWidget(QWidget* pWidget) override;
    QWidget* GetWidget() const override { return m_pView; }
    QTreeView* GetView() const { return m_pView; }
    unsigned GetDlgCtrlID() const { return m_nID; }

    void SetOwner(CCmdTarget* pOwner) { m_pOwner = pOwner; }
    CCmdTarget* GetOwner() const;
    // Called after every change of the selection (by the user or by DeleteAllItems), so
    // the owner can bring the commands that depend on it up to date at once.
    void SetSelectionChangedHandler(std::function<void()> handler) { m_onSelectionChanged = std::move(handler); }

    // The new column's index, or -1 (not attached, bad index, too many columns).
    int InsertColumn(int nCol, std::string_view heading, int nFormat = LVCFMT_LEFT, int nWidth = -1);
    int GetColumnWidth(int nCol) const;
    // The list refers to the image list and never frees it.
    CImageList* SetImageList(CImageList* pImageList, int nImageListType);
    CImageList* GetImageList(int nImageListType) const;

    // The rows from now on are source's (a virtual list), as after DeleteAllItems; see
    // CListItemSource.
    void SetItemSource(std::shared_ptr<const CListItemSource> source);
    std::string GetItemText(int nItem, int nSubItem) const;
    LPARAM GetItemData(int nItem) const;
    int GetItemCount() const;
    // The state bits of nMask that item nItem has.
    unsigned GetItemState(int nItem, unsigned nMask) const;
    int GetSelectedCount() const;
    // The lowest selected row, or -1: without a walk over every row.
    int GetFirstSelectedItem() const;
    bool DeleteAllItems();

    // A one-line hint shown in the rows' area while the list has no rows; never a row itself.
    // Empty text shows nothing.
    void SetEmptyText(std::string_view text);
    // The hint as the user sees it: empty while it is hidden.
    std::string GetShownEmptyText() const;

    // Ends the current batch of changes now rather than at the next return to the event loop.
    void FlushChanges();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowFocusedSelection(bool bFocused);
    void Notify(int nCode);
    void SelectRowAt(const QPoint& pos);
    bool SelectFirstByKey(const QKeyEvent* key);
    void UpdateEmptyText();

    QPointer<QTreeView> m_pView;
    // The same object, for the event filter: while the view is being destroyed its events
    // come from what is by then a plain QWidget, which m_pView must not be asked about.
    QPointer<QObject> m_pViewObject;
    QPointer<CListCtrlModel> m_pModel;
    CImageList* m_pImageList = nullptr;
    CCmdTarget* m_pOwner = nullptr;
    unsigned m_nID = 0;
    QPalette m_normalPalette;
    QPointer<QLabel> m_pEmptyLabel;
    std::function<void()> m_onSelectionChanged;
};
