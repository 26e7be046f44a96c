#include "platform/qt/filedialog.h"

#include <algorithm>
#include <vector>

#include <QAbstractFileIconProvider>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

#include "platform/core/fwids.h"
#include "platform/core/fwstrings.h"
#include "platform/qt/qstringconv.h"

namespace {
// The newest date a file may show, in every month, for the width of the Date column; and the
// largest size before the next unit, for the Size column's.
constexpr int kSampleYear = 2026;
constexpr qint64 kWidestSize = 1024LL * 1024 * 1024 - 10 * 1024;

// Qt's own dialog in its detail view, opened wide enough that its Size, Type and Date
// columns show their texts whole. Save As refuses a name in a missing folder, which
// QFileDialog would let through.
class ProgramFileDialog : public QFileDialog {
public:
    ProgramFileDialog(QWidget* parent, const QString& caption, QStringList sampleFiles)
        : QFileDialog(parent, caption), m_sampleFiles(std::move(sampleFiles)) {
        // The types of the files listed may be longer than those foreseen: a folder's
        // listing, which comes in after the dialog is up, and another filter's widen it once
        // more where they must.
        m_fitLater.setSingleShot(true);
        connect(&m_fitLater, &QTimer::timeout, this, [this] { FitDetailColumns(); });
        if (auto* files = findChild<QFileSystemModel*>()) {
            connect(files, &QFileSystemModel::directoryLoaded, &m_fitLater, qOverload<>(&QTimer::start));
            connect(files, &QAbstractItemModel::rowsInserted, &m_fitLater, qOverload<>(&QTimer::start));
            connect(files, &QAbstractItemModel::layoutChanged, &m_fitLater, qOverload<>(&QTimer::start));
            connect(files, &QAbstractItemModel::modelReset, &m_fitLater, qOverload<>(&QTimer::start));
        }
        connect(this, &QFileDialog::filterSelected, &m_fitLater, qOverload<>(&QTimer::start));
    }

    void accept() override {
        const QStringList files = selectedFiles();
        if (acceptMode() == AcceptSave && !files.isEmpty()) {
            const QFileInfo info(files.first());
            if (!info.isDir() && !info.dir().exists()) {
                QMessageBox::warning(this, windowTitle(),
                                     QFileDialog::tr("%1\nDirectory not found.\nPlease verify the correct directory name was given.")
                                         .arg(QDir::toNativeSeparators(info.absolutePath())));
                return;
            }
        }
        QFileDialog::accept();
    }

protected:
    // Measured once the layout has given the list its width, and widened before the window
    // is mapped; the dialog stays centred where Qt placed it. Columns and dialog only grow.
    void showEvent(QShowEvent* event) override {
        QFileDialog::showEvent(event);
        if (!event->spontaneous())
            FitDetailColumns();
    }

private:
    void FitDetailColumns();

    QStringList m_sampleFiles;  // names whose type the Type column must show whole
    QTimer m_fitLater;
    int m_nBesideList = -1;
};

void ProgramFileDialog::FitDetailColumns() {
    auto* view = findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view || viewMode() != Detail || !isVisible())
        return;
    QHeaderView* header = view->header();
    if (header->count() < 4)
        return;
    // As the file system model words them: sizes and dates in the system's locale.
    const QLocale locale = QLocale::system();
    const QFontMetrics metrics = view->fontMetrics();
    const auto widest = [&metrics](const QStringList& texts) {
        int width = 0;
        for (const QString& text : texts)
            width = std::max(width, metrics.horizontalAdvance(text));
        return width;
    };
    QStringList types;
    if (const QAbstractFileIconProvider* icons = iconProvider()) {
        types << icons->type(QFileInfo(QDir::rootPath()));
        for (const QString& name : m_sampleFiles)
            types << icons->type(QFileInfo(name));
    }
    QStringList dates;
    for (int month = 1; month <= 12; ++month)
        dates << locale.toString(QDateTime(QDate(kSampleYear, month, 28), QTime(23, 59, 59)), QLocale::ShortFormat);
    QStringList texts[3] = {{locale.formattedDataSize(kWidestSize)}, types, dates};
    const QAbstractItemModel* model = view->model();
    for (int row = 0; model && row < model->rowCount(view->rootIndex()); ++row) {
        for (int column = 1; column <= 3; ++column)
            texts[column - 1] << model->index(row, column, view->rootIndex()).data().toString();
    }
    // The item delegate's room around a text.
    const int padding = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    int needed = header->sectionSize(0) + view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    for (int column = 1; column <= 3; ++column) {
        const int width = std::max({header->sectionSize(column), header->sectionSizeHint(column),
                                    widest(texts[column - 1]) + padding});
        header->resizeSection(column, width);
        needed += width;
    }
    // What the dialog takes beside the list, measured while the layout is settled (when it
    // is shown): a widening is laid out only later, and must not be counted twice.
    if (m_nBesideList < 0)
        m_nBesideList = width() - view->viewport()->width();
    int extra = needed + m_nBesideList - width();
    if (const QScreen* screen = this->screen())
        extra = std::min(extra, screen->availableGeometry().width() - width());
    if (extra > 0)
        setGeometry(x() - extra / 2, y(), width() + extra, height());
}

// Qt takes a filter's patterns from its last parenthesised group and, with
// HideNameFilterDetails, shows only the text before that group. So each filter is the text
// the user sees followed by its own pattern, the two kept apart: "All Files (*.*)" must list
// names without a dot too, which Qt's *.* would not.
QString NameFilter(const std::string& text, const std::string& pattern) {
    return AfxToQString(text + " (" + pattern + ")");
}

// ".vcf;.vcard" as {"vcf", "vcard"}.
std::vector<std::string> SplitExtensions(const std::string& filterExt) {
    std::vector<std::string> extensions;
    for (std::size_t start = 0; start <= filterExt.size();) {
        std::size_t end = filterExt.find(';', start);
        if (end == std::string::npos)
            end = filterExt.size();
        std::string ext = filterExt.substr(start, end - start);
        if (!ext.empty() && ext[0] == '.')
            ext.erase(0, 1);
        if (!ext.empty())
            extensions.push_back(std::move(ext));
        start = end + 1;
    }
    return extensions;
}
}  // namespace

CFileDialog::CFileDialog(bool bOpenFileDialog, std::string filterName, std::string filterExt,
                         std::string initialName, QWidget* parent)
    : m_strTitle(bOpenFileDialog ? "Open" : "Save As"),
      m_bOpenFileDialog(bOpenFileDialog),
      m_strFilterName(std::move(filterName)),
      m_strFilterExt(std::move(filterExt)),
      m_strInitialName(std::move(initialName)),
      m_pParent(parent) {}

int CFileDialog::DoModal() {
    const std::vector<std::string> extensions = SplitExtensions(m_strFilterExt);
    QStringList sampleFiles;
    for (const std::string& ext : extensions)
        sampleFiles << AfxToQString("/x." + ext);
    ProgramFileDialog dialog(m_pParent, AfxToQString(m_strTitle), sampleFiles);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(m_bOpenFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(m_bOpenFileDialog ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // ".vcf;.ics" names several extensions: the filter lists them all, and a name typed
    // without one is taken as it stands, as no one of them is the obvious choice.
    std::string pattern;
    for (const std::string& ext : extensions)
        pattern += (pattern.empty() ? "*." : " *.") + ext;
    const std::string suffix = extensions.size() == 1 ? extensions[0] : std::string();
    // Qt's own dialog matches patterns without regard to case, as the extension is meant.
    QStringList filters;
    if (!m_strFilterName.empty())
        filters << NameFilter(m_strFilterName, pattern.empty() ? "*" : pattern);
    filters << NameFilter(fwstr::kAllFilesFilter, "*");
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(AfxToQString(suffix));

    const QString initial = AfxPathToQString(m_strInitialName);
    const QFileInfo initialInfo(initial);
    if (!initial.isEmpty() && initial.contains(QLatin1Char('/'))) {
        dialog.setDirectory(initialInfo.absolutePath());
        dialog.selectFile(initialInfo.fileName());
    } else {
        dialog.setDirectory(QDir::currentPath());
        if (!initial.isEmpty())
            dialog.selectFile(initial);
    }

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return IDCANCEL;
    m_strPathName = AfxPathFromQString(QFileInfo(dialog.selectedFiles().first()).absoluteFilePath());
    return IDOK;
}
