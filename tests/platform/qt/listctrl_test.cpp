// The report list on a real QTreeView, driven with real mouse clicks.
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/qt/cmdtarget.h"
#include "platform/qt/imagelist.h"
#include "platform/qt/listctrl.h"
#include "platform/qt/wndcontrol.h"
#include "resources/resource.h"
#include "resources/resources.h"

namespace {

// The window a list sits in: it owns the list's notifications and remembers what it heard.
class ListForm : public QWidget, public CCmdTarget {
public:
    struct Heard {
        unsigned idFrom;
        int code;
        int selectedCount;  // as the handler saw it
    };
    std::vector<Heard> heard;
    CListCtrl* list = nullptr;

    void OnDblclkEventList(NMHDR* pNMHDR, LRESULT* pResult) {
        heard.push_back({pNMHDR->idFrom, pNMHDR->code, list ? list->GetSelectedCount() : -1});
        *pResult = 0;
    }
    const CmdTable* GetCommandTable() const override { return &commandTable; }
    static const CmdEntry commandEntries[];
    static const CmdTable commandTable;
};
const CmdEntry ListForm::commandEntries[] = {
    OnNotify<&ListForm::OnDblclkEventList>(NM_DBLCLK, IDC_EVENT_LIST),
};
const CmdTable ListForm::commandTable{&CCmdTarget::commandTable, ListForm::commandEntries};

struct ColumnCase {
    const char* title;
    int format;
    int width;
};
// The program's columns: wider together (575) than the list (300), so it scrolls sideways.
constexpr ColumnCase kColumns[] = {
    {"Day", LVCFMT_LEFT, 90},      {"Month", LVCFMT_LEFT, 75}, {"Day, Year", LVCFMT_RIGHT, 65},
    {"Years", LVCFMT_RIGHT, 45},   {"Event", LVCFMT_LEFT, 300},
};

struct RowCase {
    const char* texts[5];
    int image;
};
constexpr RowCase kRows[] = {
    {{"Saturday", "June", "01, 1996", "26", "Wedding"}, 1},
    {{"Saturday", "June", "15, 1996", "", "Taxes"}, 3},
    {{"Thursday", "June", "20, 1996", "0", "Dentist"}, 2},
    {{"Monday", "July", "01, 1996", "36", "Dad"}, 0},
    {{"Saturday", "March", "15, 1997", "37", "Mum"}, 4},
};

// Rows as the program hands them to the list; item data counts from firstData.
struct TableSource : CListItemSource {
    std::vector<RowCase> rows;
    LPARAM firstData = 1000;
    int GetItemCount() const override { return static_cast<int>(rows.size()); }
    std::string_view GetItemText(int nItem, int nSubItem) const override {
        return nSubItem < 5 ? rows[static_cast<std::size_t>(nItem)].texts[nSubItem] : "";
    }
    int GetItemImage(int nItem) const override { return rows[static_cast<std::size_t>(nItem)].image; }
    LPARAM GetItemData(int nItem) const override { return firstData + nItem; }
};

class ListCtrlTest : public testing::Test {
protected:
    void SetUp() override {
        AfxSetResources(&ProgramResources());
        form.resize(340, 260);
        form.list = &list;
        view = new QTreeView(&form);
        view->setProperty(kCtrlIdProperty, IDC_EVENT_LIST);
        view->setGeometry(10, 10, 300, 150);
        other = new QLineEdit(&form);
        other->setGeometry(10, 200, 100, 24);
        ASSERT_TRUE(list.SubclassWidget(view));
        list.SetSelectionChangedHandler([this] { ++selectionChanges; });
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(list.InsertColumn(i, kColumns[i].title, kColumns[i].format, kColumns[i].width), i);
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    // The program's way to fill the list: one source of every row, which the list shows as
    // it is.
    std::shared_ptr<TableSource> Source(const RowCase* rows, int count, LPARAM firstData = 1000) {
        auto source = std::make_shared<TableSource>();
        source->rows.assign(rows, rows + count);
        source->firstData = firstData;
        return source;
    }
    void Fill(const RowCase* rows, int count) {
        list.SetItemSource(Source(rows, count));
        QApplication::processEvents();
    }
    void FillProgramRows() { Fill(kRows, static_cast<int>(std::size(kRows))); }

    QPoint RowPoint(int row, int column = 0) const {
        return view->visualRect(view->model()->index(row, column)).center();
    }
    QPoint BelowRows() const {
        const QRect last = view->visualRect(view->model()->index(view->model()->rowCount() - 1, 0));
        return {last.center().x(), last.bottom() + 20};
    }
    void Click(QPoint pos) { QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, pos); }
    void DoubleClick(QPoint pos) {
        // A double-click as the window system delivers it: a click, then the second press
        // arriving as a double-click.
        Click(pos);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, pos);
    }
    std::vector<int> SelectedRows() const {
        std::vector<int> rows;
        for (int i = 0; i < list.GetItemCount(); ++i) {
            if (list.GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED)
                rows.push_back(i);
        }
        return rows;
    }

    ListForm form;
    CListCtrl list;
    QTreeView* view = nullptr;
    QLineEdit* other = nullptr;
    int selectionChanges = 0;
};

TEST_F(ListCtrlTest, ColumnsShowTitlesWidthsAndAlignment) {
    const QAbstractItemModel* model = view->model();
    ASSERT_EQ(model->columnCount(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(kColumns[i].title);
        EXPECT_EQ(model->headerData(i, Qt::Horizontal).toString(), QString::fromUtf8(kColumns[i].title));
        EXPECT_EQ(view->header()->sectionSize(i), kColumns[i].width);
        EXPECT_EQ(list.GetColumnWidth(i), kColumns[i].width);
        const auto horizontal =
            model->headerData(i, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask;
        EXPECT_EQ(horizontal, kColumns[i].format == LVCFMT_RIGHT ? Qt::AlignRight : Qt::AlignLeft);
    }
    EXPECT_EQ(list.InsertColumn(-1, "x"), -1);
    // The columns keep their widths: nothing stretches, so the list scrolls sideways.
    EXPECT_FALSE(view->header()->stretchLastSection());
    EXPECT_GT(view->horizontalScrollBar()->maximum(), 0);
    EXPECT_FALSE(view->rootIsDecorated());
    EXPECT_TRUE(view->uniformRowHeights());

    // The header, measured without the bold face Qt's own loads for it, is as tall as
    // Qt's own in the form's font, here and in the program's serif one.
    for (const char* family : {"", "Liberation Serif"}) {
        SCOPED_TRACE(family);
        if (*family)
            form.setFont(QFont(family, 10));
        QTreeView plain;
        plain.setFont(view->font());
        plain.setModel(view->model());
        EXPECT_EQ(view->header()->sizeHint().height(), plain.header()->sizeHint().height());
        plain.setModel(nullptr);
    }
}

TEST_F(ListCtrlTest, RowsCarryTextsImagesAndData) {
    CImageList images;
    ASSERT_TRUE(images.Create(IDB_EVENT_TYPES, 16, 0, RGB(255, 255, 255)));
    EXPECT_EQ(list.SetImageList(&images, LVSIL_SMALL), nullptr);
    FillProgramRows();
    ASSERT_EQ(list.GetItemCount(), 5);
    const QAbstractItemModel* model = view->model();
    for (int r = 0; r < 5; ++r) {
        SCOPED_TRACE(kRows[r].texts[4]);
        for (int c = 0; c < 5; ++c) {
            EXPECT_EQ(list.GetItemText(r, c), kRows[r].texts[c]);
            EXPECT_EQ(model->index(r, c).data().toString(), QString::fromUtf8(kRows[r].texts[c]));
            const auto horizontal = model->index(r, c).data(Qt::TextAlignmentRole).value<Qt::Alignment>() &
                                    Qt::AlignHorizontal_Mask;
            EXPECT_EQ(horizontal, kColumns[c].format == LVCFMT_RIGHT ? Qt::AlignRight : Qt::AlignLeft);
        }
        EXPECT_EQ(list.GetItemData(r), 1000 + r);
        const QIcon image = model->index(r, 0).data(Qt::DecorationRole).value<QIcon>();
        EXPECT_EQ(image.cacheKey(), images.GetImage(kRows[r].image).cacheKey());
        EXPECT_TRUE(model->index(r, 1).data(Qt::DecorationRole).isNull());
    }
    // An image list whose bitmap failed to load leaves every row without an image.
    CImageList failed;
    EXPECT_FALSE(failed.Create(999, 16, 0, RGB(255, 255, 255)));
    EXPECT_EQ(list.SetImageList(&failed, LVSIL_SMALL), &images);
    EXPECT_TRUE(model->index(0, 0).data(Qt::DecorationRole).isNull());
    EXPECT_EQ(list.GetItemText(0, 0), "Saturday");

    EXPECT_EQ(list.GetItemText(6, 1), "");
    EXPECT_EQ(list.GetItemData(6), 0);
}

// The rows share the first row's height. A first row of a type the images lack (a file may
// hold any type) must neither shrink every row below its picture nor shift its own texts.
TEST_F(ListCtrlTest, ARowWithoutAPictureKeepsThePicturesRoom) {
    CImageList images;
    ASSERT_TRUE(images.Create(IDB_EVENT_TYPES, 16, 0, RGB(255, 255, 255)));
    list.SetImageList(&images, LVSIL_SMALL);
    FillProgramRows();
    const int pictureRow = view->visualRect(view->model()->index(0, 0)).height();
    ASSERT_GE(pictureRow, 16);

    std::vector<RowCase> rows(std::begin(kRows), std::end(kRows));
    for (const int unknown : {7, -1}) {
        SCOPED_TRACE(unknown);
        rows[0].image = unknown;
        Fill(rows.data(), static_cast<int>(rows.size()));
        const QAbstractItemModel* model = view->model();
        for (int r = 0; r < 5; ++r)
            EXPECT_EQ(view->visualRect(model->index(r, 0)).height(), pictureRow) << "row " << r;
        // An empty picture of the images' size, so the weekday starts where the others' do.
        const QPixmap blank = model->index(0, 0).data(Qt::DecorationRole).value<QPixmap>();
        ASSERT_EQ(blank.size(), QSize(16, 16));
        const QImage pixels = blank.toImage();
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(qAlpha(pixels.pixel(x, y)), 0);
    }
}

TEST_F(ListCtrlTest, ARefreshIsOneModelChange) {
    FillProgramRows();
    QSignalSpy resets(view->model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(view->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changes(view->model(), &QAbstractItemModel::dataChanged);
    std::vector<RowCase> many(500, kRows[0]);
    Fill(many.data(), static_cast<int>(many.size()));
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(inserts.count(), 0);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(view->model()->rowCount(), 500);

    // Painting before the event loop runs ends the batch first and shows the new rows.
    list.SetItemSource(Source(kRows, 1));
    EXPECT_FALSE(view->grab().isNull());
    EXPECT_EQ(resets.count(), 2);
    EXPECT_TRUE(view->visualRect(view->model()->index(0, 0)).isValid());
    QApplication::processEvents();
    EXPECT_EQ(resets.count(), 2);
}

// The rows kept by their owner: the list shows them as they are, selects nothing after a new
// source, and lets go of the old one at the next fill.
TEST_F(ListCtrlTest, ANewSourceSelectsNothingAndLetsGoOfTheOld) {
    auto source = Source(kRows, static_cast<int>(std::size(kRows)), 2000);
    const std::weak_ptr<TableSource> held = source;
    list.SetItemSource(std::move(source));
    QApplication::processEvents();
    Click(RowPoint(2));
    ASSERT_EQ(list.GetSelectedCount(), 1);
    EXPECT_EQ(list.GetItemData(2), 2000 + 2);

    EXPECT_FALSE(held.expired());
    FillProgramRows();
    EXPECT_TRUE(held.expired());
    EXPECT_TRUE(SelectedRows().empty());
    EXPECT_EQ(list.GetItemData(0), 1000);
    Click(RowPoint(3));
    EXPECT_EQ(SelectedRows(), std::vector<int>{3});
}

TEST_F(ListCtrlTest, ClicksSelectOneRowAndBelowTheRowsNone) {
    FillProgramRows();
    EXPECT_TRUE(SelectedRows().empty());
    Click(RowPoint(1));
    EXPECT_EQ(SelectedRows(), std::vector<int>{1});
    EXPECT_EQ(list.GetSelectedCount(), 1);
    EXPECT_EQ(selectionChanges, 1);
    Click(RowPoint(3, 1));
    EXPECT_EQ(SelectedRows(), std::vector<int>{3});
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, RowPoint(0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, RowPoint(2));
    EXPECT_LE(list.GetSelectedCount(), 1);
    Click(RowPoint(2));
    Click(BelowRows());
    EXPECT_TRUE(SelectedRows().empty());
    EXPECT_EQ(list.GetSelectedCount(), 0);
}

TEST_F(ListCtrlTest, HeaderClicksNeitherSortNorSelect) {
    FillProgramRows();
    QHeaderView* header = view->header();
    EXPECT_FALSE(header->sectionsClickable());
    EXPECT_FALSE(header->sectionsMovable());
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionPosition(4) + 10, header->height() / 2));
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(list.GetItemText(r, 4), kRows[r].texts[4]);
    EXPECT_EQ(list.GetSelectedCount(), 0);
}

TEST_F(ListCtrlTest, DoubleClickReachesTheOwner) {
    FillProgramRows();
    DoubleClick(RowPoint(2));
    ASSERT_EQ(form.heard.size(), 1u);
    EXPECT_EQ(form.heard[0].idFrom, static_cast<unsigned>(IDC_EVENT_LIST));
    EXPECT_EQ(form.heard[0].code, NM_DBLCLK);
    EXPECT_EQ(form.heard[0].selectedCount, 1);  // the click selected the row first
    EXPECT_EQ(SelectedRows(), std::vector<int>{2});
    // No label editing, neither from the double-click nor from the edit key.
    QTest::keyClick(view, Qt::Key_F2);
    EXPECT_EQ(view->findChild<QLineEdit*>(), nullptr);
    EXPECT_FALSE(view->model()->flags(view->model()->index(2, 0)) & Qt::ItemIsEditable);

    // Below the rows the owner is told too, and no row is selected when it looks.
    DoubleClick(BelowRows());
    ASSERT_EQ(form.heard.size(), 2u);
    EXPECT_EQ(form.heard[1].selectedCount, 0);
    EXPECT_TRUE(SelectedRows().empty());
}

TEST_F(ListCtrlTest, SelectionShowsOnlyWhileTheListHasTheFocus) {
    FillProgramRows();
    Click(RowPoint(1));
    ASSERT_TRUE(view->hasFocus());
    // A point in the row's month cell, right of its text.
    const QPoint inRow = view->viewport()->mapTo(view, RowPoint(1, 1) + QPoint(30, 0));
    const QColor normalBase = view->palette().color(QPalette::Active, QPalette::Base);
    const QColor focused = view->grab().toImage().pixelColor(inRow);
    EXPECT_NE(focused, normalBase);

    other->setFocus(Qt::TabFocusReason);
    ASSERT_FALSE(view->hasFocus());
    EXPECT_EQ(list.GetSelectedCount(), 1);  // still selected, only not shown
    EXPECT_EQ(view->grab().toImage().pixelColor(inRow), normalBase);
    EXPECT_EQ(view->palette().color(QPalette::Active, QPalette::HighlightedText),
              view->palette().color(QPalette::Active, QPalette::Text));

    view->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(view->grab().toImage().pixelColor(inRow), focused);
}

// With the focus and no selection the list still has a current row (the first, after a
// refresh). It must not look selected: at most a thin frame, never a filled band.
TEST_F(ListCtrlTest, TheCurrentRowWithoutASelectionIsNotFilled) {
    FillProgramRows();
    other->setFocus(Qt::TabFocusReason);
    view->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(view->hasFocus());
    ASSERT_EQ(list.GetItemState(0, LVIS_FOCUSED | LVIS_SELECTED), unsigned(LVIS_FOCUSED));
    const QColor base = view->palette().color(QPalette::Active, QPalette::Base);
    const QImage image = view->grab().toImage();
    const QRect row = view->visualRect(view->model()->index(0, 1));
    // Points inside the row, clear of its texts and of a frame along its edges.
    for (const QPoint inRow : {RowPoint(0, 1) + QPoint(30, 0), RowPoint(0, 0) + QPoint(40, 0),
                               QPoint(row.right() - 3, row.top() + 3)}) {
        SCOPED_TRACE(inRow.x());
        EXPECT_EQ(image.pixelColor(view->viewport()->mapTo(view, inRow)), base);
    }

    // Selected, the row shows the highlight as before.
    Click(RowPoint(0));
    EXPECT_NE(view->grab().toImage().pixelColor(view->viewport()->mapTo(view, RowPoint(0, 1) + QPoint(30, 0))),
              base);
}

TEST_F(ListCtrlTest, DeleteAllItemsLeavesNothingSelected) {
    FillProgramRows();
    Click(RowPoint(4));
    ASSERT_EQ(list.GetSelectedCount(), 1);
    const int before = selectionChanges;
    list.DeleteAllItems();
    EXPECT_EQ(list.GetSelectedCount(), 0);
    EXPECT_EQ(selectionChanges, before + 1);  // the owner hears of it at once
    FillProgramRows();
    EXPECT_TRUE(SelectedRows().empty());
    EXPECT_EQ(list.GetItemCount(), 5);
}

TEST_F(ListCtrlTest, AFilledListForTheReviewer) {
    CImageList images;
    ASSERT_TRUE(images.Create(IDB_EVENT_TYPES, 16, 0, RGB(255, 255, 255)));
    list.SetImageList(&images, LVSIL_SMALL);
    FillProgramRows();
    Click(RowPoint(2));
    ASSERT_TRUE(QDir().mkpath(YORVEL_SCREENSHOT_DIR));
    const QString path = QStringLiteral(YORVEL_SCREENSHOT_DIR "/listctrl.png");
    EXPECT_TRUE(form.grab().save(path));
}

TEST(ListCtrl, AttachesOnlyToATreeView) {
    QWidget notAList;
    CListCtrl list;
    EXPECT_FALSE(list.SubclassWidget(&notAList));
    EXPECT_FALSE(list.IsAttached());
    list.SetItemSource(std::make_shared<TableSource>());
    EXPECT_EQ(list.GetItemCount(), 0);
    EXPECT_EQ(list.GetSelectedCount(), 0);
    QTreeView view;
    EXPECT_TRUE(list.SubclassWidget(&view));
    EXPECT_FALSE(list.SubclassWidget(&view));
}

}  // namespace
