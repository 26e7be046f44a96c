#pragma once

#include <string>

class QWidget;

// The Open and Save As dialogs: Qt's own (non-native) file dialog, so it looks the same on
// every desktop and can be driven by tests, in its detail view and wide enough for the
// Size, Type and Date columns to show whole. Filters: the document type, shown with its text
// exactly and listing files with the extension in any letter case, then "All Files (*.*)",
// listing every file. A name typed without extension gets the filter extension. Open accepts
// only an existing file; Save As only a name in an existing folder, and asks before
// replacing a file.
class CFileDialog {
public:
    // filterName as the document string has it ("Events Files (*.evt)"), filterExt ".EVT";
    // several extensions stand apart by semicolons (".vcf;.vcard;.ics").
    CFileDialog(bool bOpenFileDialog, std::string filterName, std::string filterExt,
                std::string initialName = {}, QWidget* parent = nullptr);

    // IDOK with a chosen name, IDCANCEL otherwise.
    int DoModal();
    // The chosen file's full path.
    const std::string& GetPathName() const { return m_strPathName; }

    std::string m_strTitle;  // "Open" or "Save As" unless the caller sets another

private:
    bool m_bOpenFileDialog;
    std::string m_strFilterName;
    std::string m_strFilterExt;
    std::string m_strInitialName;
    QWidget* m_pParent;
    std::string m_strPathName;
};
