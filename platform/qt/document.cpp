#include "platform/qt/document.h"

#include <algorithm>
#include <new>
#include <span>

#include <QApplication>

#include "platform/core/archive.h"
#include "platform/core/path.h"
#include "platform/core/safesavefile.h"
#include "platform/core/fileerror.h"
#include "platform/core/fwstrings.h"
#include "platform/core/afxstring.h"
#include "platform/qt/doctemplate.h"
#include "platform/qt/filewatch.h"
#include "platform/qt/framewnd.h"
#include "platform/core/fwids.h"
#include "platform/qt/messagebox.h"
#include "platform/qt/view.h"
#include "platform/qt/waitcursor.h"
#include "platform/qt/winapp.h"

const CmdEntry CDocument::commandEntries[] = {
    OnCommand<&CDocument::OnFileSave>(ID_FILE_SAVE),
    OnCommand<&CDocument::OnFileSaveAs>(ID_FILE_SAVE_AS),
};
const CmdTable CDocument::commandTable{&CCmdTarget::commandTable, commandEntries};

namespace {
// While a modal window is open a change on disk waits; this often it looks again.
constexpr int kModalRecheckMsec = 500;
// A version that could not be read (a writer still at work, a lock) is tried once more after this.
constexpr int kReloadRetryMsec = 1000;
}  // namespace

CDocument::CDocument() = default;

CDocument::~CDocument() {
    for (CView* view : m_viewList)
        view->m_pDocument = nullptr;
}

void CDocument::SetTitle(const std::string& title) { m_strTitle = title; }

void CDocument::SetPathName(const std::string& pathName, bool bAddToMRU) {
    m_strPathName = AfxFullPath(pathName);
    SetTitle(AfxGetFileName(m_strPathName));
    WatchPathName();
    if (bAddToMRU) {
        if (CWinApp* app = AfxGetApp())
            app->AddToRecentFileList(m_strPathName);
    }
}

void CDocument::AddView(CView* pView) {
    if (!pView || std::find(m_viewList.begin(), m_viewList.end(), pView) != m_viewList.end())
        return;
    if (pView->m_pDocument)
        pView->m_pDocument->RemoveView(pView);
    m_viewList.push_back(pView);
    pView->m_pDocument = this;
}

void CDocument::RemoveView(CView* pView) {
    const auto it = std::find(m_viewList.begin(), m_viewList.end(), pView);
    if (it == m_viewList.end())
        return;
    m_viewList.erase(it);
    pView->m_pDocument = nullptr;
}

bool CDocument::SaveModified() {
    if (!IsModified())
        return true;
    std::string name = m_strPathName.empty() ? m_strTitle : AfxGetFileName(m_strPathName);
    if (name.empty())
        name = fwstr::kUntitled;
    switch (AfxMessageBox(AfxFormatString1(fwstr::kSaveChangesTo, name), MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDYES:
        return DoFileSave();
    case IDNO:
        return true;  // the changes are dropped
    default:
        return false;
    }
}

bool CDocument::OnNewDocument() {
    DeleteContents();
    m_strPathName.clear();
    m_diskStamp.reset();
    WatchPathName();
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnOpenDocument(const std::string& pathName) {
    CFile file;
    CFileException openError;
    if (!file.Open(pathName, CFile::modeRead | CFile::shareDenyWrite, &openError)) {
        ReportSaveLoadException(pathName, std::make_exception_ptr(openError), fwstr::kFailedToOpenDoc);
        return false;
    }
    // Taken from the file being read, so a version put in place meanwhile is not mistaken for it.
    const std::optional<FileIdentity> opened = FileIdentity::OfHandle(file.GetHandle());
    DeleteContents();
    SetModifiedFlag(true);  // anything short of a complete read leaves the document damaged
    try {
        CWaitCursor wait;
        ReadDocumentFile(file);
        file.Close();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        file.Abort();
        try {
            DeleteContents();
        } catch (...) {
        }
        ReportSaveLoadException(pathName, error, fwstr::kFailedToOpenDoc);
        return false;
    }
    if (opened)
        m_diskStamp = DiskStamp{AfxFullPath(pathName), *opened};
    SetModifiedFlag(false);
    return true;
}

bool CDocument::OnSaveDocument(const std::string& pathName) {
    std::optional<FileIdentity> written;
    try {
        CWaitCursor wait;
        written = CSafeSaveFile::SaveArchive(pathName, [this](CArchive& ar) { Serialize(ar); });
    } catch (...) {
        ReportSaveLoadException(pathName, std::current_exception(), fwstr::kFailedToSaveDoc);
        return false;
    }
    if (written)
        m_diskStamp = DiskStamp{AfxFullPath(pathName), *written};
    SetModifiedFlag(false);
    return true;
}

void CDocument::OnCloseDocument() {
    // Emptied while the views still show it, so no row outlives its record.
    DeleteContents();

    std::vector<CFrameWnd*> frames;
    for (CView* view : m_viewList) {
        CFrameWnd* frame = view->GetParentFrame();
        if (frame && std::find(frames.begin(), frames.end(), frame) == frames.end())
            frames.push_back(frame);
        view->m_pDocument = nullptr;
    }
    m_viewList.clear();
    for (CFrameWnd* frame : frames)
        frame->DestroyWindow();
    // Once the window has left the screen: closing an inotify watch waits for the kernel, up
    // to milliseconds.
    m_pFileWatch.reset();

    if (m_pDocTemplate) {
        // Destroys this document on return; nothing may touch it afterwards.
        std::unique_ptr<CDocument> self = m_pDocTemplate->RemoveDocument(this);
    }
}

void CDocument::DeleteContents() {}

void CDocument::Serialize(CArchive&) {}

void CDocument::ReadDocumentFile(CFile& file) {
    CArchive ar(file, CArchive::load);
    Serialize(ar);
    ar.Close();
}

bool CDocument::DoSave(const std::optional<std::string>& pathName, bool bReplace) {
    CWinApp* app = AfxGetApp();
    const std::string oldName = m_strPathName;
    std::string newName = pathName.value_or(std::string());
    if (newName.empty()) {
        // Kept events go back where they came from, rather than into a settings folder.
        const std::string origin = app ? app->GetRecoveryOrigin(m_strPathName) : std::string();
        newName = origin.empty() ? m_strPathName : origin;
        if (newName.empty()) {
            // The title up to the first character a file name should not take, then the
            // type's extension: "Untitled.EVT".
            newName = m_strTitle.substr(0, m_strTitle.find_first_of(" #%;/\\"));
            std::string ext;
            if (m_pDocTemplate && m_pDocTemplate->GetDocString(ext, CSingleDocTemplate::filterExt) && !ext.empty())
                newName += ext;
        }
        if (!app || !app->DoPromptFileName(newName, false, m_pDocTemplate))
            return false;
    }
    if (!ConfirmReplaceChangedFile(newName) || !OnSaveDocument(newName))
        return false;
    if (bReplace)
        SetPathName(newName);
    // A recovery file whose events now have a file of the user's has done its job.
    if (bReplace && app && !oldName.empty() && !AfxComparePath(oldName, newName))
        app->RemoveRecoveryFile(oldName);
    return true;
}

bool CDocument::DoFileSave() {
    CFileStatus status;
    if (m_strPathName.empty() || !CFile::GetStatus(m_strPathName, status) || status.m_bReadOnly)
        return DoSave(std::nullopt);
    return DoSave(m_strPathName);
}

void CDocument::OnFileSave() { DoFileSave(); }

void CDocument::OnFileSaveAs() { DoSave(std::nullopt); }

void CDocument::ReportSaveLoadException(const std::string& pathName, std::exception_ptr error,
                                        const char* defaultText) {
    if (m_bReloading)
        return;
    if (auto message = DescribeFileRoadError(error, AfxFullPath(pathName), defaultText))
        AfxMessageBox(*message, MB_OK | MB_ICONEXCLAMATION);
}

std::optional<FileIdentity> CDocument::OtherVersionOnDisk() const {
    if (m_strPathName.empty() || !m_diskStamp || m_diskStamp->m_strPath != m_strPathName)
        return std::nullopt;  // never read or written here: nothing to compare with
    std::optional<FileIdentity> now = FileIdentity::Of(m_strPathName);
    if (now == m_diskStamp->m_identity)
        return std::nullopt;
    return now;  // none for a file that is gone: it holds nobody's events
}

bool CDocument::IsChangedOnDisk() const { return OtherVersionOnDisk().has_value(); }

bool CDocument::ConfirmReplaceChangedFile(const std::string& target) {
    if (!AfxComparePath(target, m_strPathName) || !IsChangedOnDisk())
        return true;
    return AfxMessageBox(AfxFormatString1(fwstr::kChangedByAnotherProgram, m_strPathName),
                         MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES;
}

void CDocument::WatchPathName() {
    if (!m_pFileWatch) {
        if (m_strPathName.empty() || !QCoreApplication::instance())
            return;
        m_pFileWatch = std::make_unique<CFileWatch>([this] { CheckFileOnDisk(); });
    }
    m_pFileWatch->Watch(m_strPathName);
    m_failedReload.reset();
    m_bRetryReload = false;
    // Another program's version put in place between the read and the watch sent no change
    // the watch could see: it is compared for now.
    if (IsChangedOnDisk())
        m_pFileWatch->CallBackIn(0);
}

void CDocument::CheckFileOnDisk() {
    if (m_bReloading || IsModified())
        return;  // the next save asks before it replaces another version
    const std::optional<FileIdentity> now = OtherVersionOnDisk();
    // An empty file is a writer that has cut the file and not yet written it, not a document
    // to show: that would be one with no events at all.
    if (!now || now->m_size == 0)
        return;
    // A dialog may hold one of the records a read replaces.
    if (AfxIsModal()) {
        if (m_pFileWatch)
            m_pFileWatch->CallBackIn(kModalRecheckMsec);
        return;
    }
    if (now == m_failedReload && !m_bRetryReload)
        return;
    if (ReloadFromDisk()) {
        m_failedReload.reset();
        m_bRetryReload = false;
        return;
    }
    m_bRetryReload = now != m_failedReload;
    m_failedReload = now;
    if (m_bRetryReload && m_pFileWatch)
        m_pFileWatch->CallBackIn(kReloadRetryMsec);
}

bool CDocument::ReloadFromDisk() {
    // The events shown, kept so that a version that cannot be read leaves them in place.
    std::vector<std::uint8_t> shown;
    try {
        CArchive ar(shown);
        Serialize(ar);
        ar.Close();
    } catch (...) {
        return false;
    }
    m_bReloading = true;
    const std::string pathName = m_strPathName;  // neither it nor the title changes
    const bool ok = OnOpenDocument(pathName);
    // A failed read leaves the flag set; a file that could not even be opened was not touched.
    if (!ok && IsModified()) {
        try {
            DeleteContents();
            CArchive ar{std::span<const std::uint8_t>(shown)};
            Serialize(ar);
        } catch (...) {
            DeleteContents();
        }
        SetModifiedFlag(false);
    }
    m_bReloading = false;
    return ok;
}
