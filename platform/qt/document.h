#pragma once

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/cmdtarget.h"

class CArchive;
class CSingleDocTemplate;
class CView;

// The framework's document: a title, a path name and a modified flag, carried through New,
// Open, Save, Save As and Close with the save prompt and the failure messages. Derived
// classes supply Serialize (the bytes) and DeleteContents (emptying their data).
class CDocument : public CCmdTarget {
public:
    CDocument();
    ~CDocument() override;
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    const std::string& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(const std::string& title);
    const std::string& GetPathName() const { return m_strPathName; }
    // The full path; the title becomes its file name and, with bAddToMRU, the path goes to
    // the top of the recent-file list.
    virtual void SetPathName(const std::string& pathName, bool bAddToMRU = true);

    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool bModified = true) { m_bModified = bModified; }

    CSingleDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
    const std::vector<CView*>& GetViews() const { return m_viewList; }
    void AddView(CView* pView);
    void RemoveView(CView* pView);

    // The save prompt ("Save changes to %1?", Yes/No/Cancel): true when the caller may go on.
    virtual bool SaveModified();

    virtual bool OnNewDocument();
    // Reads the file; false after the failure was reported. A failure while reading leaves
    // the modified flag set, which tells the template to reset the document.
    virtual bool OnOpenDocument(const std::string& pathName);
    // Writes through a temporary renamed over the target; false after the failure was reported.
    virtual bool OnSaveDocument(const std::string& pathName);
    // Empties the document, destroys its frame and then the document itself.
    virtual void OnCloseDocument();
    virtual void DeleteContents();
    virtual void Serialize(CArchive& ar);

    // Save to pathName, or (none) ask for a name first. With bReplace the document takes the
    // new name. False when cancelled or failed.
    virtual bool DoSave(const std::optional<std::string>& pathName, bool bReplace = true);
    // Save to the document's own file, or Save As when it has none, is gone or is read-only.
    bool DoFileSave();

    void OnFileSave();
    void OnFileSaveAs();

    const CmdTable* GetCommandTable() const override { return &commandTable; }
    static const CmdTable commandTable;

protected:
    // Tells the user about an exception from opening (bSaving false) or saving pathName.
    virtual void ReportSaveLoadException(const std::string& pathName, std::exception_ptr error,
                                         const char* defaultText);

private:
    friend class CSingleDocTemplate;
    static const CmdEntry commandEntries[];

    std::string m_strTitle;
    std::string m_strPathName;
    bool m_bModified = false;
    CSingleDocTemplate* m_pDocTemplate = nullptr;
    std::vector<CView*> m_viewList;
};
