#include "platform/qt/filedialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "platform/core/fwids.h"
#include "platform/core/fwstrings.h"
#include "platform/qt/qstringconv.h"

namespace {
// QFileDialog lets a save name in a missing folder through; the Save As dialog must not.
class SaveFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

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
};

// Qt takes a filter's patterns from its last parenthesised group and, with
// HideNameFilterDetails, shows only the text before that group. So each filter is the text
// the user sees followed by its own pattern, the two kept apart: "All Files (*.*)" must list
// names without a dot too, which Qt's *.* would not.
QString NameFilter(const std::string& text, const std::string& pattern) {
    return AfxToQString(text + " (" + pattern + ")");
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
    SaveFileDialog dialog(m_pParent, AfxToQString(m_strTitle));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(m_bOpenFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(m_bOpenFileDialog ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // ".vcf;.ics" names several extensions: the filter lists them all, and a name typed
    // without one is taken as it stands, as no one of them is the obvious choice.
    std::string pattern, suffix;
    int extensions = 0;
    for (std::size_t start = 0; start <= m_strFilterExt.size();) {
        std::size_t end = m_strFilterExt.find(';', start);
        if (end == std::string::npos)
            end = m_strFilterExt.size();
        std::string ext = m_strFilterExt.substr(start, end - start);
        if (!ext.empty() && ext[0] == '.')
            ext.erase(0, 1);
        if (!ext.empty()) {
            pattern += (extensions++ ? " *." : "*.") + ext;
            suffix = extensions == 1 ? ext : std::string();
        }
        start = end + 1;
    }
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
