#include "platform/qt/filedialog.h"

#include <cctype>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "platform/core/fwids.h"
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

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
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

std::string CFileDialog::TypeFilter(const std::string& filterName, const std::string& filterExt) {
    std::string name = filterName;
    if (const auto paren = name.find('('); paren != std::string::npos)
        name.erase(paren);
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    const std::string ext = filterExt.empty() || filterExt[0] == '.' ? filterExt : "." + filterExt;
    if (ext.empty())
        return name + " (*)";
    const std::string lower = "*" + Lower(ext), upper = "*" + Upper(ext);
    return name + " (" + (lower == upper ? lower : lower + " " + upper) + ")";
}

int CFileDialog::DoModal() {
    SaveFileDialog dialog(m_pParent, AfxToQString(m_strTitle));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(m_bOpenFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(m_bOpenFileDialog ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    QStringList filters;
    if (!m_strFilterName.empty())
        filters << AfxToQString(TypeFilter(m_strFilterName, m_strFilterExt));
    filters << QFileDialog::tr("All Files (*)");
    dialog.setNameFilters(filters);
    std::string suffix = m_strFilterExt;
    if (!suffix.empty() && suffix[0] == '.')
        suffix.erase(0, 1);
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
